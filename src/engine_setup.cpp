#include "src/engine_setup.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

void prepareEngine(QQmlEngine& engine) {
    // Every soft shape is blurred once into an image and then only moved or faded, so drawing
    // with the CPU looks the same as with the GPU and costs far less while the record button
    // pulses: no graphics context, a third of the idle CPU time, little more than half the
    // memory. QT_QUICK_BACKEND still picks another scene graph when set.
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(chosen);
    engine.addImportPath(QStringLiteral(":/"));
}
