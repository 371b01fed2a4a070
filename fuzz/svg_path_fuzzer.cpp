// Path data in the SVG path syntax, as the icons are drawn from it.
#include "fuzz/fuzz_input.h"
#include "ui/translate/button/svg_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<QPainterPath> path =
        parseSvgPath(QString::fromUtf8(fuzz_input::bytes(data, size)));
    if (path)
        path->boundingRect();
    return 0;
}
