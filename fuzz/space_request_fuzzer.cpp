// A request head as the local Space's own HTTP server reads it from a client: the request line and
// its header lines. Whatever arrives, a head is either refused with a status or read within the
// limits, with header names in lower case.
#include "fuzz/fuzz_input.h"
#include "space/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpHeadLimits limits{1024, 16};
    const auto read = parseRequestHead(fuzz_input::bytes(data, size), limits);
    if (const auto* refusal = std::get_if<HttpRefusal>(&read)) {
        if (refusal->status < 400 || refusal->status > 599 || refusal->message.isEmpty())
            __builtin_trap();
        return 0;
    }
    const HttpRequest& request = std::get<HttpRequest>(read);
    if (request.method.isEmpty() || request.headers.size() > limits.headerCount ||
        request.contentLength < 0)
        __builtin_trap();
    for (const auto& [name, value] : request.headers)
        if (name != name.toLower())
            __builtin_trap();
    request.keepAlive();
    request.isWebSocketUpgrade();
    return 0;
}
