#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// When a tooltip is open. It opens, at once, when the pointer enters its anchor and when the
// anchor gains keyboard focus that did not come from a pointer press. It closes when the pointer
// leaves the anchor, when the anchor loses focus, when Escape is pressed anywhere in the window,
// and on a press outside both the anchor and the tooltip; a press on the anchor leaves it open.
// Escape and presses count only in the anchor's window.
class TooltipOpening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the tooltip names; presses inside it (its own contains()) keep the tooltip open.
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    // The tooltip's own item, whose presses keep it open too.
    Q_PROPERTY(QQuickItem* tooltip MEMBER m_tooltip NOTIFY tooltipChanged)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)

public:
    explicit TooltipOpening(QObject* parent = nullptr);

    QQuickItem* anchor() const { return m_anchor; }
    void setAnchor(QQuickItem* anchor);
    bool open() const { return m_open; }

    Q_INVOKABLE void pointerEntered() { setOpen(true); }
    Q_INVOKABLE void pointerLeft() { setOpen(false); }
    // Focus from a pointer press comes with the press; it does not open the tooltip.
    Q_INVOKABLE void focusGained(bool fromPointer) {
        if (!fromPointer)
            setOpen(true);
    }
    Q_INVOKABLE void focusLost() { setOpen(false); }
    // A press at a point of the window (scene coordinates).
    Q_INVOKABLE void pressedAt(const QPointF& scenePoint);
    Q_INVOKABLE void escapePressed() { setOpen(false); }

signals:
    void anchorChanged();
    void tooltipChanged();
    void openChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOpen(bool open);
    static bool inside(QQuickItem* item, const QPointF& scenePoint);

    QPointer<QQuickItem> m_anchor;
    QPointer<QQuickItem> m_tooltip;
    bool m_open = false;
};
