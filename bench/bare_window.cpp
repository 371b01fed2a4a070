// zarnu-bench-bare-window: the floor of the start-up benchmark. A frameless Qt Quick window of the
// app's size on the app's scene graph (software unless QT_QUICK_BACKEND says otherwise), holding
// only a background and a title bar, and nothing else.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {
const char* page = R"(
import QtQuick
Window {
    width: 400
    height: 600
    visible: true
    title: "Bare window"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "#1c1917"
    Rectangle {
        width: parent.width
        height: 32
        color: "#0c0a09"
    }
}
)";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(page);
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
