// A queue's event stream as the client reads it, in pieces of any size. Input: the first byte sets
// the size of the pieces, the rest is the stream. However it is cut, the stream gives the same
// events, and none larger than the reader's limit.
#include "client/sse_lines.h"
#include "fuzz/fuzz_input.h"

namespace {
constexpr qsizetype eventLimit = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] + 1;
    const QByteArray stream = fuzz_input::bytes(data + 1, size - 1);

    gradio::SseLineReader whole(eventLimit);
    const QList<QByteArray> expected = whole.feed(stream);
    gradio::SseLineReader pieces(eventLimit);
    QList<QByteArray> events;
    for (qsizetype start = 0; start < stream.size(); start += piece)
        events += pieces.feed(
            QByteArrayView(stream).sliced(start).first(std::min(piece, stream.size() - start)));

    for (const QByteArray& event : events)
        if (event.size() > eventLimit)
            __builtin_trap();
    // An oversized event is judged at the end of each piece, so cutting can only change the
    // outcome once one was dropped.
    if (!whole.overflowed() && !pieces.overflowed() && events != expected)
        __builtin_trap();
    return 0;
}
