#include "client/sse_lines.h"

namespace gradio {

SseLineReader::SseLineReader(qsizetype eventLimit) : m_eventLimit(eventLimit) {}

QList<QByteArray> SseLineReader::feed(QByteArrayView bytes) {
    QList<QByteArray> events;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        const bool secondHalf = c == '\n' && m_afterCarriageReturn && i == start;
        m_afterCarriageReturn = c == '\r';
        if (secondHalf) {
            start = i + 1;
            continue;
        }
        m_line.append(bytes.sliced(start, i - start));
        start = i + 1;
        endLine(events);
    }
    if (start < bytes.size()) {
        m_afterCarriageReturn = false;
        m_line.append(bytes.sliced(start));
    }
    if (m_line.size() + m_data.size() > m_eventLimit)
        drop();
    return events;
}

void SseLineReader::endLine(QList<QByteArray>& events) {
    const QByteArray line = std::exchange(m_line, {});
    if (line.isEmpty()) {
        if (m_hasData)
            events.append(std::exchange(m_data, {}));
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field =
        colon < 0 ? QByteArrayView(line) : QByteArrayView(line).first(colon);
    if (field != "data")
        return;
    QByteArrayView value = colon < 0 ? QByteArrayView() : QByteArrayView(line).sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (m_hasData)
        m_data.append('\n');
    m_data.append(value);
    m_hasData = true;
    if (m_data.size() > m_eventLimit)
        drop();
}

void SseLineReader::drop() {
    m_line.clear();
    m_data.clear();
    m_hasData = false;
    m_overflowed = true;
}

} // namespace gradio
