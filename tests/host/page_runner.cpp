// The program's start-up and exit path around another page: page_runner PAGE_URL.
// On the way out it saves one setting, as a module holding unsaved state would.

#include "src/application.h"

#include <QGuiApplication>
#include <QSettings>
#include <QUrl>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        // Left alive and unsynced on purpose: the exit path has to save it.
        auto* settings = new QSettings;
        settings->setValue(QStringLiteral("closing/saved"), QStringLiteral("yes"));
    });
    runApplication(app, QUrl(QString::fromLocal8Bit(argv[1])));
}
