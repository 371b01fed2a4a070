#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects what the code under test writes to the diagnostic console, as "warning: text",
// "error: text" and so on, for as long as it exists, and passes every line on. Captures nest:
// while an inner one exists, the outer one keeps collecting too.
class LogCapture {
public:
    enum class Kept { WarningsAndErrors, Everything };

    explicit LogCapture(Kept kept = Kept::WarningsAndErrors);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void record(QtMsgType type, const QString& text);

    // The newest capture; each one knows the capture that was newest before it.
    static LogCapture* s_active;

    const Kept m_kept;
    QStringList m_lines;
    LogCapture* const m_outer;
    const QtMessageHandler m_previous;
};
