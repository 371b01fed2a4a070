// An upload's multipart/form-data body as the local Space splits it. Input: the Content-Type header
// on the first line, the body after it. A body is split into at most the parts allowed, or refused
// with its reason.
#include "fuzz/fuzz_input.h"
#include "space/multipart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz_input::lines(fuzz_input::bytes(data, size), 2);
    const std::optional<QByteArray> boundary = multipart::boundary(parts[0]);
    if (!boundary)
        return 0;
    if (boundary->isEmpty())
        __builtin_trap();
    constexpr int mostParts = 4;
    QList<multipart::Part> split;
    try {
        split = multipart::split(parts[1], *boundary, mostParts);
    } catch (const Failure& failure) {
        if (failure.detail().isEmpty())
            __builtin_trap();
        return 0;
    }
    if (split.size() > mostParts)
        __builtin_trap();
    for (const multipart::Part& part : std::as_const(split))
        if (part.data.size() > parts[1].size())
            __builtin_trap();
    return 0;
}
