#include "src/application.h"

#include "preferences/identity.h"
#include "src/main_window.h"
#include "src/program.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <cstdio>
#include <cstdlib>

namespace {

// The process ends here without running static destructors or destroying the QML scene: Qt
// Multimedia's PulseAudio teardown can crash on the way out, which would turn a clean close into
// a failed exit. Anything that must be saved is saved first: modules that hold unsaved state
// connect to QCoreApplication::aboutToQuit (emitted before the event loop returns), and the
// shared settings store is synced here.
[[noreturn]] void endProcess(int status) {
    QSettings().sync();
    std::fflush(nullptr);
    std::quick_exit(status);
}

QIcon appIcon() {
    QIcon icon;
    for (const char* file :
         {":/icons/16x16.png", ":/icons/32x32.png", ":/icons/128x128.png", ":/icons/256x256.png"})
        icon.addFile(QString::fromLatin1(file));
    return icon;
}

} // namespace

void runApplication(QGuiApplication& app, const QUrl& page) {
    identity::apply();
    QGuiApplication::setWindowIcon(appIcon());
    // Lets the desktop match the window to its installed entry (the Wayland app id).
    QGuiApplication::setDesktopFileName(identity::identifier);

    // Never destroyed: see endProcess.
    auto* program = new Program;
    auto* engine = new QQmlApplicationEngine;
    try {
        program->openMainWindow(*engine, page);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "An error occurred while running the application:\n%s\n",
                     failure.what());
        endProcess(101);
    }
    endProcess(app.exec());
}
