/*
 * Recomputes a tooltip's placement when something it depends on changes. Setting the anchor or the
 * active flag goes through follow(), which rebuilds the signal connections and then calls place();
 * a new tooltip size calls place() directly, since no connection depends on it. place() stores the
 * result that position() and side() read.
 */
#include "ui/translate/tooltip/tooltip_placer.h"

#include <QQuickWindow>

TooltipPlacer::TooltipPlacer(QObject* parent) : QObject(parent) {}

void TooltipPlacer::setAnchor(QQuickItem* anchor) {
    if (anchor == m_anchor)
        return;
    m_anchor = anchor;
    emit anchorChanged();
    follow();
}

void TooltipPlacer::setTooltipSize(const QSizeF& size) {
    if (size == m_tooltipSize)
        return;
    m_tooltipSize = size;
    emit tooltipSizeChanged();
    if (m_active)
        place();
}

void TooltipPlacer::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    follow();
}

QString TooltipPlacer::side() const {
    switch (m_placement.side) {
    case tooltip::Side::Below:
        return QStringLiteral("below");
    case tooltip::Side::Above:
        return QStringLiteral("above");
    case tooltip::Side::Left:
        return QStringLiteral("left");
    case tooltip::Side::Right:
        return QStringLiteral("right");
    }
    return {};
}

// Watches what can move the tooltip only while it is active, so a closed tooltip costs nothing.
void TooltipPlacer::follow() {
    for (const auto& watch : std::as_const(m_watches))
        disconnect(watch);
    // The old connections are dropped before the early return, so deactivating or clearing the
    // anchor stops the updates, and a repeated call never connects twice.
    m_watches.clear();
    if (!m_active || !m_anchor)
        return;
    auto replace = [this] { place(); };
    // A change of window runs follow() rather than place(), because the connections to the former
    // window have to be replaced too.
    m_watches << connect(m_anchor, &QQuickItem::widthChanged, this, replace)
              << connect(m_anchor, &QQuickItem::heightChanged, this, replace)
              << connect(m_anchor, &QQuickItem::windowChanged, this, &TooltipPlacer::follow);
    if (QQuickWindow* window = m_anchor->window()) {
        // afterAnimating is emitted on the GUI thread before the scene graph is synchronised, so
        // place() may read the items directly.
        m_watches << connect(window, &QWindow::widthChanged, this, replace)
                  << connect(window, &QWindow::heightChanged, this, replace)
                  << connect(window, &QQuickWindow::afterAnimating, this, replace);
    }
    place();
}

void TooltipPlacer::place() {
    if (!m_anchor || !m_anchor->window())
        return;
    const QQuickWindow* window = m_anchor->window();
    const QRectF anchor =
        m_anchor->mapRectToScene(QRectF(0, 0, m_anchor->width(), m_anchor->height()));
    const tooltip::Placement placement = tooltip::place(
        anchor, m_tooltipSize, QRectF(0, 0, window->width(), window->height()), m_gap);
    // This runs on every frame, so an unchanged result must not notify, or the bindings on
    // position and side would be evaluated again each time.
    if (placement.side == m_placement.side && placement.topLeft == m_placement.topLeft)
        return;
    m_placement = placement;
    emit placementChanged();
}
