#include "tests/support/log_capture.h"

namespace {

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "message";
}

} // namespace

LogCapture* LogCapture::s_active = nullptr;

LogCapture::LogCapture(Kept kept)
    : m_kept(kept), m_outer(s_active), m_previous(qInstallMessageHandler(&LogCapture::handle)) {
    s_active = this;
}

LogCapture::~LogCapture() {
    s_active = m_outer;
    qInstallMessageHandler(m_previous);
}

void LogCapture::record(QtMsgType type, const QString& text) {
    if (m_kept == Kept::WarningsAndErrors && type != QtWarningMsg && type != QtCriticalMsg)
        return;
    m_lines.append(QLatin1String(levelName(type)) + QLatin1String(": ") + text);
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Each capture passes a line on to the handler it replaced; when that is the outer capture's,
    // the outer capture keeps the line too and passes it on in turn.
    for (LogCapture* capture = s_active; capture; capture = capture->m_outer) {
        capture->record(type, text);
        if (capture->m_previous != &LogCapture::handle) {
            if (capture->m_previous)
                capture->m_previous(type, context, text);
            return;
        }
    }
}
