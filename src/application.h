#pragma once

class QGuiApplication;
class QUrl;

// Runs the program around `app` with its main window showing `page`, then ends the process: with
// the event loop's status (0 once the window has closed), or with 101 after writing the cause to
// standard error when the window cannot be made.
[[noreturn]] void runApplication(QGuiApplication& app, const QUrl& page);
