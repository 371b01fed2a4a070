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
    // An event may hold at most this many bytes; a longer one makes feed() throw gradio::Error.
    explicit SseLineReader(qsizetype eventLimit = 256 * 1024 * 1024);

    // The data of every event that these bytes complete, in order.
    QList<QByteArray> feed(QByteArrayView bytes);

private:
    void endLine(QList<QByteArray>& events);

    qsizetype m_eventLimit;
    QByteArray m_line;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_afterCarriageReturn = false; // a "\n" right after "\r" ends no second line
};

} // namespace gradio
