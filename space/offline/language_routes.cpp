#include "language_routes.h"

#include "engine.h"

#include <QHash>

namespace {

const QString english = QStringLiteral("English");

// Catalan is the pivot for the languages apertium has no English pair for: its pairs onward
// give clearly better text than the Spanish ones (which e.g. turn "train station" into "canal").
const QHash<QString, LanguageRoute>& routes() {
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

std::string listed(const QStringList& names) {
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += names[i];
    }
    return text.toStdString();
}

} // namespace

QStringList servedTargets() {
    QStringList served = routes().keys();
    served.sort();
    return served;
}

LanguageRoute languageRoute(const QString& source, const QString& target) {
    const std::string pair = source.toStdString() + " to " + target.toStdString();
    if (source != english)
        throw EngineError("This Space cannot translate " + pair +
                          ": it understands English speech only.");
    const auto route = routes().constFind(target);
    if (route == routes().constEnd())
        throw EngineError("This Space cannot translate " + pair + ": it speaks only " +
                          listed(servedTargets()) + ".");
    return *route;
}
