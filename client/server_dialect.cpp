#include "client/server_dialect.h"

#include "client/version.h"

namespace gradio {

ServerDialect serverDialect(const QJsonObject& config) {
    ServerDialect dialect;
    const QString protocol = config.value("protocol").toString();
    if (protocol == "sse")
        dialect.protocol = QueueProtocol::Sse;
    else if (protocol == "sse_v1")
        dialect.protocol = QueueProtocol::SseV1;
    else if (protocol == "sse_v2" || protocol == "sse_v2.1")
        dialect.protocol = QueueProtocol::SseV2;
    else if (protocol.startsWith("sse_"))
        dialect.protocol = QueueProtocol::SseV3; // later stream protocols keep sse_v3's flow
    QString prefix = config.value("api_prefix").toString();
    while (prefix.endsWith('/'))
        prefix.chop(1);
    if (!prefix.isEmpty() && !prefix.startsWith('/'))
        prefix.prepend('/');
    dialect.apiPrefix = prefix;
    const QString version = config.value("version").toString();
    dialect.fileData = dialect.protocol != QueueProtocol::WebSocket ||
                       (!version.isEmpty() && !versionBelow(version, "4.0"));
    return dialect;
}

} // namespace gradio
