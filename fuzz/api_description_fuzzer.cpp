// A Space's API description ("/info") read against its configuration. Input: the configuration
// JSON on the first line, the description JSON after it.
#include "client/api_description.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz_input::lines(fuzz_input::bytes(data, size), 2);
    const QJsonObject config = fuzz_input::object(parts[0]);
    const QJsonObject description = fuzz_input::object(parts[1]);
    const QJsonObject transformed = gradio::transformApiDescription(description, config);
    if (!transformed.value("named_endpoints").isObject() ||
        !transformed.value("unnamed_endpoints").isObject())
        __builtin_trap();
    return 0;
}
