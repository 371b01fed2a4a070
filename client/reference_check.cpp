#include "client/reference_check.h"

#include "client/space_location.h"
#include "failure/failure.h"

#include <QRegularExpression>

namespace gradio {

namespace {

// Owner and name on the hub: letters, digits, "-", "_" and ".", not starting with a sign.
bool isHubName(const QString& part) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return name.match(part).hasMatch();
}

// A host name or address, with an optional port: what a bare-host reference must be, since it
// is put in front of the server's paths as it is.
bool isHost(const QString& host) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*)(:[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

// A host a Space can be reached at from anywhere: a dotted name or address, localhost, or an
// IPv6 address. A single word is a name only a private network may know, and is far more often
// a reference typed halfway.
bool isWholeHost(const QString& host) {
    if (host.startsWith(QLatin1Char('[')))
        return true;
    const QString name = host.section(QLatin1Char(':'), 0, 0);
    return name.contains(QLatin1Char('.')) ||
           name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QString whatToType() {
    return QStringLiteral("Type a hub id such as owner/name, or an address that starts with "
                          "https://.");
}

} // namespace

QString referenceProblem(const QString& reference) {
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return whatToType();
    if (trimmed.count('/') == 1) {
        const QStringList parts = trimmed.split('/');
        if (isHubName(parts[0]) && isHubName(parts[1]))
            return {};
        return QStringLiteral("\"%1\" is not a hub id: write it as owner/name, for example "
                              "facebook/seamless_m4t, or give the whole address with https://.")
            .arg(trimmed);
    }
    if (trimmed.contains(QRegularExpression(QStringLiteral("\\s"))))
        return QStringLiteral("An address cannot contain blanks; remove them.");
    SpaceLocation location;
    try {
        location = applyProtocolRule(trimmed);
    } catch (const Failure&) {
        return QStringLiteral("\"%1\" is not a web address; type one such as "
                              "https://owner-name.hf.space.")
            .arg(trimmed);
    }
    if (location.http_protocol != QLatin1String("http:") &&
        location.http_protocol != QLatin1String("https:"))
        return QStringLiteral("An address starts with http:// or https://.");
    if (!isHost(location.host))
        return QStringLiteral("\"%1\" is neither a web address (https://…) nor a hub id "
                              "(owner/name).")
            .arg(trimmed);
    if (!isWholeHost(location.host))
        return trimmed.startsWith(QLatin1String("http"))
                   ? QStringLiteral("The address needs a whole host name, such as "
                                    "https://owner-name.hf.space or http://localhost:7860.")
                   : whatToType();
    return {};
}

} // namespace gradio
