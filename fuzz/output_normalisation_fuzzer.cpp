// A job's output values turned into addresses on the Space. Input: the endpoint description JSON
// on the first line, the root URL on the second, the output values (a JSON list) after them.
#include "client/files.h"
#include "failure/failure.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz_input::lines(fuzz_input::bytes(data, size), 3);
    const QJsonObject description = fuzz_input::object(parts[0]);
    const QString rootUrl = QString::fromUtf8(parts[1]);
    const QJsonArray outputs = fuzz_input::array(parts[2]);
    try {
        const QJsonArray normalised = gradio::normalise_outputs(
            outputs, description, QStringLiteral("http://127.0.0.1:7860"), rootUrl);
        if (normalised.size() != outputs.size())
            __builtin_trap();
    } catch (const Failure&) {
        // A file record the client cannot read is refused with its reason.
    }
    return 0;
}
