#include "ui/program/engine_parts.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

namespace {

// Lives as a child of its engine, so the parts are forgotten with it.
class PartsTable : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    QHash<const QMetaObject*, QPointer<QObject>> parts;
};

PartsTable* tableOf(const QQmlEngine* engine) {
    return engine ? engine->findChild<PartsTable*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

namespace engine_parts {

void give(QQmlEngine& engine, QObject* part) {
    PartsTable* table = tableOf(&engine);
    if (!table)
        table = new PartsTable(&engine);
    // QML must never delete what the program owns.
    QQmlEngine::setObjectOwnership(part, QQmlEngine::CppOwnership);
    table->parts.insert(part->metaObject(), part);
}

QObject* find(const QQmlEngine* engine, const QMetaObject& type) {
    const PartsTable* table = tableOf(engine);
    if (!table)
        return nullptr;
    for (auto part = table->parts.cbegin(); part != table->parts.cend(); ++part)
        if (part.value() && part.key()->inherits(&type))
            return part.value();
    return nullptr;
}

} // namespace engine_parts

#include "engine_parts.moc"
