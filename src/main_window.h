#pragma once

#include "failure/failure.h"

#include <QSize>
#include <QString>
#include <QUrl>

class QQmlApplicationEngine;
class QQuickWindow;
class WindowHost;

// The one main window's record, fixed at build time. The size is that of the client area in
// device-independent pixels; the window system places the window.
namespace window_record {
inline const QString label = QStringLiteral("main");
inline const QString title = QStringLiteral("Zarnu");
inline constexpr QSize size{400, 600};
} // namespace window_record

// The page the program shows in its main window.
inline const QUrl mainPage{QStringLiteral("qrc:/Zarnu/Host/Main.qml")};

// Loads `page` (a QML Window) into `engine`, applies the window record, makes the window
// reachable through `host` as "main", installs edge resizing and shows it; its first frame
// releases the start-up work that waited for it (first_frame.h). Throws an Internal Failure with
// the QML errors when the page cannot be loaded.
QQuickWindow* openMainWindow(QQmlApplicationEngine& engine, WindowHost& host, const QUrl& page);
