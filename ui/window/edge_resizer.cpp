/*
 * Filters a window's mouse events so that moves and left presses over its resize band do not reach
 * the content. eventFilter() asks edgesAt() which edges lie under the pointer; a move then updates
 * the cursor through showArrow(), and a press hands the resize to the system. The saved content
 * cursor is the state that links one event to the next.
 */
#include "ui/window/edge_resizer.h"

#include "ui/window/edge_band.h"

#include <QMouseEvent>
#include <QWindow>
#include <cmath>

EdgeResizer::EdgeResizer(QWindow* window) : QObject(window), m_window(window) {}

void EdgeResizer::install(QWindow* window) {
    window->installEventFilter(new EdgeResizer(window));
}

std::optional<Qt::Edges> EdgeResizer::edgesAt(const QMouseEvent& event) const {
    // Equal minimum and maximum sizes mean that the window has a fixed size.
    const bool resizable = m_window->minimumSize() != m_window->maximumSize();
    if (!(m_window->flags() & Qt::FramelessWindowHint) || !resizable ||
        (m_window->windowStates() & Qt::WindowMaximized))
        return std::nullopt;
    const qreal scale = m_window->devicePixelRatio();
    // Rounds down rather than towards zero: -0.4 becomes -1, where a bare cast would give 0 and
    // move the point into the window.
    const QPoint point(static_cast<int>(std::floor(event.position().x() * scale)),
                       static_cast<int>(std::floor(event.position().y() * scale)));
    const QRect window(QPoint(0, 0), m_window->size() * scale);
    // The scale is turned back into a DPI: 1.5 gives 144, and so a band of 7 pixels.
    return edge_band::classify(point, window, edge_band::width(qRound(scale * 96)));
}

void EdgeResizer::showArrow(std::optional<Qt::Edges> edges) {
    if (edges) {
        // Saved only on entering the band; moving on from an edge to a corner would otherwise
        // store the resize arrow as the content's cursor.
        if (!m_contentCursor)
            m_contentCursor = m_window->cursor();
        m_window->setCursor(edge_band::cursorFor(*edges));
    } else if (m_contentCursor) {
        m_window->setCursor(*m_contentCursor);
        m_contentCursor.reset();
    }
}

bool EdgeResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto& move = static_cast<const QMouseEvent&>(*event);
        // While a button is held the content owns the pointer (a drag of its own).
        if (move.buttons() != Qt::NoButton)
            return false;
        const auto edges = edgesAt(move);
        showArrow(edges);
        return edges.has_value();
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        if (press.button() != Qt::LeftButton)
            return false;
        const auto edges = edgesAt(press);
        if (!edges)
            return false;
        // The second press of a double click has already arrived as a press of its own, so the
        // double-click event is swallowed without starting another resize.
        if (event->type() == QEvent::MouseButtonPress)
            m_window->startSystemResize(*edges);
        return true;
    }
    case QEvent::Leave:
        showArrow(std::nullopt);
        return false;
    default:
        return false;
    }
}
