#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace gradio {

// Reads a text/event-stream as it arrives, in chunks of any size: lines end with "\r\n", "\n" or
// "\r"; "data:" lines are joined with "\n" and an empty line ends the event. Comments (":") and
// the other fields (event, id, retry) are dropped, since the queue streams carry all they say in
// their data.
class SseLineReader {
public:
    // An event may hold at most this many bytes; a longer one is dropped, and overflowed() says so.
    explicit SseLineReader(qsizetype eventLimit = 256 * 1024 * 1024);

    // The data of every event that these bytes complete, in order.
    QList<QByteArray> feed(QByteArrayView bytes);
    // Whether an event beyond the limit was dropped.
    bool overflowed() const { return m_overflowed; }
    qsizetype eventLimit() const { return m_eventLimit; }

private:
    void endLine(QList<QByteArray>& events);
    void drop(); // the event under way, for being too large

    qsizetype m_eventLimit;
    QByteArray m_line;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_overflowed = false;
    bool m_afterCarriageReturn = false; // a "\n" right after "\r" ends no second line
};

} // namespace gradio
