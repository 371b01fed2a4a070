#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects what the code under test writes to the diagnostic console at warning level and above,
// as "warning: text" or "error: text", for as long as it exists.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QStringList m_lines;
    QtMessageHandler m_previous;
};
