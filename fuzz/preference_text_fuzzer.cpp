// A stored preference text as the store reads it back, and any text written and read again.
#include "fuzz/fuzz_input.h"
#include "preferences/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz_input::bytes(data, size));
    json_text::parse(text);
    // Whatever a choice holds comes back unchanged from its stored form.
    const QJsonValue back = json_text::parse(json_text::quote(text));
    if (!back.isString() || back.toString() != text)
        __builtin_trap();
    return 0;
}
