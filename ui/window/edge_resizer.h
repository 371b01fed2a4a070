#pragma once

#include <QCursor>
#include <QObject>
#include <optional>

class QMouseEvent;
class QWindow;

// Resizing of a frameless window from its edge band: over the band the pointer shows a resize
// arrow, and a primary press there starts the system resize of that edge or corner instead of
// reaching the window's content. Does nothing while the window is maximized or has a fixed size.
class EdgeResizer : public QObject {
    Q_OBJECT

public:
    // Watches `window`'s mouse events; lives as long as the window.
    static void install(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EdgeResizer(QWindow* window);
    std::optional<Qt::Edges> edgesAt(const QMouseEvent& event) const;
    void showArrow(std::optional<Qt::Edges> edges);

    QWindow* m_window;
    // The content's own pointer shape, put back when the pointer leaves the band.
    std::optional<QCursor> m_contentCursor;
};
