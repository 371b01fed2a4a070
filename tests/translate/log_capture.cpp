/*
 * Hooks Qt's message handler for the object's lifetime, storing warnings and criticals and passing
 * messages on to the previous handler.
 */
#include "log_capture.h"

namespace {
// Qt's handler is a plain function with no object, so it reaches the one live capture through
// these.
QStringList* activeLines = nullptr;
QtMessageHandler passOn = nullptr;
} // namespace

LogCapture::LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) {
    activeLines = &m_lines;
    passOn = m_previous;
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    activeLines = nullptr;
    passOn = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (activeLines && (type == QtWarningMsg || type == QtCriticalMsg))
        activeLines->append(
            (type == QtWarningMsg ? QStringLiteral("warning: ") : QStringLiteral("error: ")) +
            text);
    if (passOn)
        passOn(type, context, text);
}
