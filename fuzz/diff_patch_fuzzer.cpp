// The edits a streaming server sends for a generating output, applied to the previous value.
// Input: the previous value (JSON) on the first line, the list of edits after it.
#include "client/diff_patch.h"
#include "failure/failure.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz_input::lines(fuzz_input::bytes(data, size), 2);
    const QJsonValue before = QJsonDocument::fromJson("[" + parts[0] + "]").array().at(0);
    const QJsonArray edits = fuzz_input::array(parts[1]);
    try {
        const QJsonValue after = gradio::applyDiff(before, edits);
        // No edit leaves the value as it was: replacing the whole value undoes them all.
        const QJsonArray undo{QJsonArray{"replace", QJsonArray{}, before}};
        if (gradio::applyDiff(after, undo) != before)
            __builtin_trap();
    } catch (const Failure&) {
        // An edit that does not fit the value is refused with its reason.
    }
    return 0;
}
