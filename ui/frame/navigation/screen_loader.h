#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <memory>

class QQmlComponent;

// Creates the frame or a screen and fills itself with it, reporting any failure on the way
// (errors in the QML, an exception thrown while it is created, by script or by C++) to the
// navigation instead of showing a half-made screen. Its implicit size is the screen's.
class ScreenLoader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QQmlComponent* sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)

public:
    explicit ScreenLoader(QQuickItem* parent = nullptr);
    ~ScreenLoader() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QQmlComponent* sourceComponent() const { return m_sourceComponent; }
    void setSourceComponent(QQmlComponent* component);
    QQuickItem* item() const { return m_item; }

signals:
    void sourceChanged();
    void sourceComponentChanged();
    void itemChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void load();
    void clear();
    QQuickItem* create(QQmlComponent& component, QString& problem);
    void checkLateErrors();
    void fail(const QString& description);
    void followImplicitSize();

    QUrl m_source;
    QPointer<QQmlComponent> m_sourceComponent;
    std::unique_ptr<QQmlComponent> m_ownComponent;
    QPointer<QQuickItem> m_item;
    // Script errors reported by the engine while the screen is made and until control returns
    // to the event loop: binding errors of a screen made inside another creation are only
    // reported once the outermost creation ends.
    QMetaObject::Connection m_watch;
    QList<QQmlError> m_thrown;
};
