/*
 * Two fixed tables drive the lookups: one gives each target its chain of modes and its voice, the
 * other gives each mode its package. languageRoute checks the source, then the target, then the
 * installed modes, and throws at the first that fails. missingPairs makes the same installed check
 * for every target but collects the sentences instead of throwing, so both report a missing pair
 * in the same words.
 */
#include "space/offline/language_routes.h"

#include "space/engine.h"

#include <QHash>

namespace {

const QString english = QStringLiteral("English");

// Catalan is the pivot for the languages apertium has no English pair for: its pairs onward
// give clearly better text than the Spanish ones (which e.g. turn "train station" into "canal").
const QHash<QString, LanguageRoute>& routes() {
    // Modes stand in the order they run, each taking the text the one before it gave: French goes
    // through eng-cat, then cat-fra. English has none, so it can never count as missing.
    static const QHash<QString, LanguageRoute> table{
        {english, {{}, "en-us"}},
        {QStringLiteral("Spanish"), {{QStringLiteral("eng-spa")}, "es"}},
        {QStringLiteral("Catalan"), {{QStringLiteral("eng-cat")}, "ca"}},
        {QStringLiteral("Portuguese"),
         {{QStringLiteral("eng-cat"), QStringLiteral("cat-por")}, "pt"}},
        {QStringLiteral("French"), {{QStringLiteral("eng-cat"), QStringLiteral("cat-fra")}, "fr"}},
        {QStringLiteral("Italian"), {{QStringLiteral("eng-cat"), QStringLiteral("cat-ita")}, "it"}},
    };
    return table;
}

// The Debian package that installs each mode: only English to Spanish comes with Zarnu's own
// package, the others are recommended.
const QHash<QString, QString>& modePackages() {
    // Every mode used in a route needs a row here: the lookup gives an empty string for an unknown
    // key, which would leave a blank name in the message.
    static const QHash<QString, QString> table{
        {QStringLiteral("eng-spa"), QStringLiteral("apertium-eng-spa")},
        {QStringLiteral("eng-cat"), QStringLiteral("apertium-eng-cat")},
        {QStringLiteral("cat-por"), QStringLiteral("apertium-por-cat")},
        {QStringLiteral("cat-fra"), QStringLiteral("apertium-fra-cat")},
        {QStringLiteral("cat-ita"), QStringLiteral("apertium-cat-ita")},
    };
    return table;
}

QString listed(const QStringList& names) {
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Only the last name is joined with "and": three give "a, b and c", two "a and b", one
        // just "a".
        if (i > 0)
            text += i + 1 == names.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += names[i];
    }
    return text;
}

// What the user must install for a route, or nothing when its modes are all there.
QString missingFor(const QString& target, const LanguageRoute& route,
                   const QSet<QString>& installedModes) {
    QStringList packages;
    for (const QString& mode : route.modes) {
        if (!installedModes.contains(mode))
            packages.append(modePackages().value(mode));
    }
    if (packages.isEmpty())
        return {};
    return QStringLiteral("%1 → %2 is not installed (%3 %4).")
        .arg(english, target,
             packages.size() == 1 ? QStringLiteral("package") : QStringLiteral("packages"),
             listed(packages));
}

} // namespace

QStringList servedTargets() {
    QStringList served = routes().keys();
    // QHash keeps its keys in no fixed order, so sorting is what makes lists and messages come out
    // the same each time.
    served.sort();
    return served;
}

QStringList missingPairs(const QSet<QString>& installedModes) {
    QStringList missing;
    for (const QString& target : servedTargets()) {
        const QString sentence = missingFor(target, routes().value(target), installedModes);
        if (!sentence.isEmpty())
            missing.append(sentence);
    }
    return missing;
}

LanguageRoute languageRoute(const QString& source, const QString& target,
                            const QSet<QString>& installedModes) {
    const QString pair = source + QStringLiteral(" to ") + target;
    if (source != english)
        throw Failure(Cause::Unsupported,
                      QStringLiteral("This Space cannot translate %1: it understands English "
                                     "speech only.")
                          .arg(pair));
    // The iterator stays valid because the table is static and never changes.
    const auto route = routes().constFind(target);
    if (route == routes().constEnd())
        throw Failure(Cause::Unsupported,
                      QStringLiteral("This Space cannot translate %1: it speaks only %2.")
                          .arg(pair, listed(servedTargets())));
    const QString missing = missingFor(target, *route, installedModes);
    if (!missing.isEmpty())
        throw Failure(Cause::Unsupported, missing);
    return *route;
}
