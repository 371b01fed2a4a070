#include "engine_setup.h"

#include <QQmlEngine>

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral(":/"));
}
