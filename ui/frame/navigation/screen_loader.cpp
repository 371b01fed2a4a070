#include "ui/frame/navigation/screen_loader.h"

#include "ui/frame/navigation/navigation.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <exception>

namespace {

QString describe(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& error : errors)
        lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

// Whether a warning of the engine while a screen is made means the screen failed: a script
// exception nothing caught ("TypeError: …", "Error: …", or whatever value was thrown) or a binding
// that could not be evaluated. Binding loops settle on their own and are only reported.
bool isScreenFault(const QQmlError& error) {
    return !error.description().contains(QLatin1String("Binding loop detected"));
}

} // namespace

ScreenLoader::ScreenLoader(QQuickItem* parent) : QQuickItem(parent) {}

ScreenLoader::~ScreenLoader() {
    clear();
}

void ScreenLoader::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    if (isComponentComplete())
        load();
}

void ScreenLoader::setSourceComponent(QQmlComponent* component) {
    if (component == m_sourceComponent)
        return;
    m_sourceComponent = component;
    emit sourceComponentChanged();
    if (isComponentComplete())
        load();
}

void ScreenLoader::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

void ScreenLoader::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_item)
        m_item->setSize(size());
}

void ScreenLoader::clear() {
    m_ownComponent.reset();
    if (!m_item)
        return;
    m_item->setVisible(false);
    m_item->setParentItem(nullptr);
    m_item->deleteLater();
    m_item = nullptr;
    setImplicitSize(0, 0);
    emit itemChanged();
}

void ScreenLoader::load() {
    clear();
    QQmlComponent* component = m_sourceComponent;
    if (!component && !m_source.isEmpty()) {
        m_ownComponent = std::make_unique<QQmlComponent>(qmlEngine(this), m_source,
                                                         QQmlComponent::PreferSynchronous);
        component = m_ownComponent.get();
    }
    if (!component)
        return;
    if (component->isLoading()) {
        connect(component, &QQmlComponent::statusChanged, this, &ScreenLoader::load,
                Qt::SingleShotConnection);
        return;
    }
    if (component->isError()) {
        fail(describe(component->errors()));
        return;
    }
    QString problem;
    QQuickItem* item = create(*component, problem);
    if (!item) {
        fail(problem);
        return;
    }
    m_item = item;
    followImplicitSize();
    connect(item, &QQuickItem::implicitWidthChanged, this, &ScreenLoader::followImplicitSize);
    connect(item, &QQuickItem::implicitHeightChanged, this, &ScreenLoader::followImplicitSize);
    emit itemChanged();
}

QQuickItem* ScreenLoader::create(QQmlComponent& component, QString& problem) {
    QQmlEngine* engine = qmlEngine(this);
    // Script exceptions and failed bindings during creation only reach the engine's warnings;
    // collect them.
    disconnect(m_watch);
    m_thrown.clear();
    m_watch =
        connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
            for (const QQmlError& warning : warnings)
                if (isScreenFault(warning))
                    m_thrown << warning;
        });
    QObject* object = nullptr;
    try {
        object = component.beginCreate(qmlContext(this));
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            item->setParent(this);
            item->setParentItem(this);
            item->setSize(size());
        }
        if (object)
            component.completeCreate();
    } catch (const std::exception& error) {
        problem = QString::fromLocal8Bit(error.what());
    } catch (...) {
        problem = QStringLiteral("unknown exception");
    }

    if (problem.isEmpty() && !object)
        problem = describe(component.errors());
    else if (problem.isEmpty() && !qobject_cast<QQuickItem*>(object))
        problem = component.url().toString() + QStringLiteral(" is not an Item");
    else if (problem.isEmpty() && !m_thrown.isEmpty())
        problem = describe(m_thrown);
    if (problem.isEmpty()) {
        QMetaObject::invokeMethod(this, &ScreenLoader::checkLateErrors, Qt::QueuedConnection);
        return qobject_cast<QQuickItem*>(object);
    }
    disconnect(m_watch);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        item->setVisible(false);
        item->setParentItem(nullptr);
    }
    if (object)
        object->deleteLater();
    return nullptr;
}

void ScreenLoader::checkLateErrors() {
    disconnect(m_watch);
    if (m_item && !m_thrown.isEmpty())
        fail(describe(m_thrown));
}

void ScreenLoader::fail(const QString& description) {
    const QString where =
        m_source.isEmpty() ? QString() : m_source.toString() + QStringLiteral(": ");
    // An error of the screen holds no fields of its own; the cause goes to the log.
    Navigation::of(qmlEngine(this))->fail({QJsonObject(), where + description});
}

void ScreenLoader::followImplicitSize() {
    if (m_item)
        setImplicitSize(m_item->implicitWidth(), m_item->implicitHeight());
}
