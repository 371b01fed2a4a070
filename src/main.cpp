#include "engine_setup.h"
#include "identity.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    identity::apply();

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Zarnu/Host/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fputs("error while running the application: the main window could not be loaded\n",
                    stderr);
        return 101;
    }
    return app.exec();
}
