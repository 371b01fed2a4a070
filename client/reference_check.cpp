#include "reference_check.h"

#include "error.h"
#include "space_location.h"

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

} // namespace

QString referenceProblem(const QString& reference) {
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Type the address of a Space, or its hub id (owner/name).");
    if (trimmed.count('/') == 1) {
        const QStringList parts = trimmed.split('/');
        if (isHubName(parts[0]) && isHubName(parts[1]))
            return {};
        return QStringLiteral("\"%1\" is not a hub id: write it as owner/name, for example "
                              "facebook/seamless_m4t, or give the whole address with https://.")
            .arg(trimmed);
    }
    if (trimmed.contains(QRegularExpression(QStringLiteral("\\s"))))
        return QStringLiteral("An address has no spaces in it.");
    SpaceLocation location;
    try {
        location = applyProtocolRule(trimmed);
    } catch (const Error& error) {
        return QStringLiteral("\"%1\" is not a web address: %2").arg(trimmed, error.message());
    }
    if (location.http_protocol != QLatin1String("http:") &&
        location.http_protocol != QLatin1String("https:"))
        return QStringLiteral("An address starts with http:// or https://.");
    if (!isHost(location.host))
        return QStringLiteral("\"%1\" is neither a web address (https://…) nor a hub id "
                              "(owner/name).")
            .arg(trimmed);
    return {};
}

} // namespace gradio
