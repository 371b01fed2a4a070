#pragma once

#include <QQuickItem>

// A link to a place, wrapped around what the user clicks (text, a header button). It follows on
// a primary-button click with no modifier key held, whether on itself or on something inside
// it, and on Enter while it or something inside it has the keyboard focus. A relative target is
// resolved against the place of the screen shown. Sized by its contents.
class Link : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit Link(QQuickItem* parent = nullptr);
    ~Link() override;

    QString target() const { return m_target; }
    void setTarget(const QString& target);

signals:
    void targetChanged();

protected:
    void componentComplete() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Tracks a click made of a press and a release, both inside the link.
    void press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF& position);
    void release(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF& position);
    void follow();
    void fitChildren();

    QString m_target;
    bool m_pressed = false;
};
