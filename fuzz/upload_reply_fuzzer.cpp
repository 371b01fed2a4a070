// The body of an "/upload" reply: a list of server paths, or anything else as a failure with a
// readable cause.
#include "client/files.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz_input::bytes(data, size);
    const std::optional<QJsonArray> paths = gradio::uploadedPaths(body);
    if (paths) {
        for (const QJsonValue& path : *paths)
            if (!path.isString())
                __builtin_trap();
        return 0;
    }
    gradio::HttpResult reply;
    reply.replied = true;
    reply.status = 413;
    reply.statusText = QStringLiteral("Payload Too Large");
    reply.body = body;
    if (!gradio::uploadFailure(reply).startsWith(
            QLatin1String("The upload failed with status 413")))
        __builtin_trap();
    return 0;
}
