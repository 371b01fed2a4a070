#include "ui/frame/navigation/link.h"

#include "ui/frame/navigation/navigation.h"

#include <QCursor>
#include <QQmlEngine>

namespace {

bool unmodified(Qt::KeyboardModifiers modifiers) {
    return !(modifiers &
             (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

Link::Link(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setFiltersChildMouseEvents(true);
    setActiveFocusOnTab(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QQuickItem::childrenRectChanged, this, &Link::fitChildren);
}

// The item's own destructor announces a new children's box as its children go, when this part of
// the object is already gone.
Link::~Link() {
    disconnect(this, &QQuickItem::childrenRectChanged, this, &Link::fitChildren);
}

void Link::setTarget(const QString& target) {
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

// Reading the children's box once makes the item track it, so childrenRectChanged follows.
void Link::componentComplete() {
    QQuickItem::componentComplete();
    fitChildren();
}

void Link::mousePressEvent(QMouseEvent* event) {
    press(event->button(), event->modifiers(), event->position());
    event->setAccepted(m_pressed);
}

void Link::mouseReleaseEvent(QMouseEvent* event) {
    release(event->button(), event->modifiers(), event->position());
}

void Link::mouseUngrabEvent() {
    m_pressed = false;
}

bool Link::childMouseEventFilter(QQuickItem* item, QEvent* event) {
    // Only watches: whatever inside the link handles the click still gets it.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF position = mapFromItem(item, mouse->position());
        if (event->type() == QEvent::MouseButtonPress)
            press(mouse->button(), mouse->modifiers(), position);
        else
            release(mouse->button(), mouse->modifiers(), position);
    }
    return false;
}

void Link::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !unmodified(event->modifiers())) {
        event->ignore();
        return;
    }
    follow();
}

void Link::press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF& position) {
    m_pressed = button == Qt::LeftButton && unmodified(modifiers) && contains(position);
}

void Link::release(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                   const QPointF& position) {
    if (button != Qt::LeftButton)
        return;
    const bool click = m_pressed && unmodified(modifiers) && contains(position);
    m_pressed = false;
    if (click)
        follow();
}

void Link::follow() {
    if (QQmlEngine* engine = qmlEngine(this))
        Navigation::of(engine)->follow(m_target);
}

void Link::fitChildren() {
    const QRectF children = childrenRect();
    setImplicitSize(children.right(), children.bottom());
}
