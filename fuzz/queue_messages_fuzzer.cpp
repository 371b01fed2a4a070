// A job's queue messages, as the WebSocket queue (3.x) or an event stream (4.x on, with edits for
// generating outputs) brings them. Input: the first byte picks the protocol, then one JSON message
// per line. Whatever arrives, the job sees only status, data and log events, and nothing after it
// was told to stop listening.
#include "client/job.h"
#include "client/job_run.h"
#include "client/queue_messages.h"
#include "fuzz/fuzz_input.h"

#include <QCoreApplication>

namespace {

const QJsonObject description =
    fuzz_input::object(R"({"returns":[{"label":"Translated speech","component":"Audio"},)"
                       R"({"label":"Translated text","component":"Textbox"}]})");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "queue_messages_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0)
        return 0;

    gradio::JobContext context;
    context.appBase = context.apiBase = context.queueBase = QStringLiteral("http://127.0.0.1:7860");
    context.sessionHash = QStringLiteral("abcdefghij");
    context.config = fuzz_input::object(R"({"version":"4.36.1","protocol":"sse_v3"})");
    context.endpointDescription = description;
    constexpr gradio::QueueProtocol protocols[] = {
        gradio::QueueProtocol::WebSocket, gradio::QueueProtocol::Sse, gradio::QueueProtocol::SseV1,
        gradio::QueueProtocol::SseV2, gradio::QueueProtocol::SseV3};
    context.dialect.protocol = protocols[data[0] % 5];
    context.dialect.fileData = context.dialect.protocol != gradio::QueueProtocol::WebSocket;

    const auto owned = std::make_shared<gradio::Job>(QStringLiteral("/s2st"), 0, context.appBase,
                                                     context.sessionHash);
    gradio::Job& job = *owned;
    bool closed = false;
    bool heardAfterClose = false;
    const auto listen = [&](const QJsonObject& event) {
        const QString type = event.value("type").toString();
        if (type != "status" && type != "data" && type != "log")
            __builtin_trap();
        heardAfterClose = heardAfterClose || closed;
    };
    job.on("status", listen).on("data", listen).on("log", listen);
    gradio::QueueMessages messages(context, job, [&closed] { closed = true; });

    const QByteArray text = fuzz_input::bytes(data + 1, size - 1);
    for (const QByteArray& line : text.split('\n')) {
        if (closed)
            break; // the transport stops listening here
        messages.handle(fuzz_input::object(line));
    }
    if (heardAfterClose)
        __builtin_trap();
    return 0;
}
