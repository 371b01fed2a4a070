#include "client/space_location.h"

#include "client/http.h"
#include "client/settings.h"
#include "failure/failure.h"

#include <QJsonObject>
#include <QUrl>

namespace gradio {

namespace {

bool onSpacesDomain(const QString& host) {
    return host.endsWith(settings::spacesDomain());
}

QString hostWithPort(const QUrl& url) {
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == "https" ? 443 : (url.scheme() == "http" ? 80 : -1);
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QString::number(url.port());
    return host;
}

// The subdomain left of the first "." + hosting domain.
QString subdomainOf(QString host) {
    const QString suffix = '.' + settings::spacesDomain();
    const int at = host.indexOf(suffix);
    if (at >= 0)
        host.remove(at, suffix.size());
    return host;
}

bool isHostedDomainAddress(const QString& reference) {
    const QString domain = settings::spacesDomain();
    return reference.endsWith(domain) || reference.endsWith(domain + '/');
}

} // namespace

SpaceLocation applyProtocolRule(const QString& text) {
    SpaceLocation location;
    if (text.startsWith(QLatin1String("http"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            throw Failure(Cause::Unreachable, url.errorString());
        if (url.scheme().isEmpty() || url.host().isEmpty())
            throw Failure(Cause::Unreachable, QString("Invalid URL: %1").arg(text));
        location.http_protocol = url.scheme() + ':';
        location.host = hostWithPort(url);
        location.ws_protocol = onSpacesDomain(url.host()) || location.http_protocol == "https:"
                                   ? QString("wss")
                                   : QString("ws");
    } else {
        if (text.isEmpty())
            throw Failure(Cause::Unreachable, QString("No Space or server address was given."));
        location.ws_protocol = QString("wss");
        location.http_protocol = QString("https:");
        location.host = text;
    }
    return location;
}

QCoro::Task<SpaceLocation> resolveReference(QString reference, QString token) {
    const QString trimmed = reference.trimmed();

    if (trimmed.count('/') == 1) {
        Headers headers;
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token.toUtf8()});
        const HttpResult reply = co_await httpRequest(
            "GET", QUrl(settings::hub() + "/api/spaces/" + trimmed + "/host"), headers);
        const QString failure = QString("Space metadata could not be loaded.");
        if (reply.replied && reply.status != 200)
            throw Failure(Cause::Unreachable, failure);
        if (!reply.replied)
            throw Failure(Cause::Unreachable, failure + reply.error);
        QJsonValue host;
        try {
            host = parseJson(reply.body).toObject().value("host");
        } catch (const Failure& error) {
            throw Failure(Cause::Unreachable, failure + error.detail());
        }
        if (!host.isString())
            throw Failure(Cause::Unreachable, failure + QString("The reply names no host."));
        SpaceLocation location = applyProtocolRule(host.toString());
        location.space_id = trimmed;
        location.space_known = true;
        co_return location;
    }

    co_return locateAddress(trimmed);
}

SpaceLocation locateAddress(const QString& reference) {
    SpaceLocation location = applyProtocolRule(reference);
    if (isHostedDomainAddress(reference)) {
        location.space_id = subdomainOf(location.host);
        location.space_known = true;
    }
    return location;
}

} // namespace gradio
