#include "ui/window/window_operations.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QScreen>
#include <QVariantMap>
#include <QWindow>
#include <cmath>
#include <functional>

namespace {

using Operation = std::function<QVariant(QWindow&)>;

int physical(qreal logical, qreal scale) {
    return static_cast<int>(std::lround(logical * scale));
}

QVariantMap position(QPoint point, qreal scale) {
    return {{"x", physical(point.x(), scale)}, {"y", physical(point.y(), scale)}};
}

QVariantMap size(QSize size, qreal scale) {
    return {{"width", physical(size.width(), scale)}, {"height", physical(size.height(), scale)}};
}

QVariant monitor(const QScreen* screen) {
    if (!screen)
        return {};
    const qreal scale = screen->devicePixelRatio();
    return QVariantMap{{"name", screen->name()},
                       {"position", position(screen->geometry().topLeft(), scale)},
                       {"size", size(screen->geometry().size(), scale)},
                       {"scaleFactor", scale}};
}

void setStates(QWindow& window, Qt::WindowStates add, Qt::WindowStates remove) {
    window.setWindowStates((window.windowStates() | add) & ~remove);
}

bool isMaximized(const QWindow& window) {
    return window.windowStates() & Qt::WindowMaximized;
}

// A window that can change size: the default of no minimum and no maximum counts as resizable.
bool isResizable(const QWindow& window) {
    return window.minimumSize() != window.maximumSize();
}

const QHash<QString, Operation>& operations() {
    static const QHash<QString, Operation> table = {
        {"minimize",
         [](QWindow& w) {
             setStates(w, Qt::WindowMinimized, {});
             return QVariant();
         }},
        {"unminimize",
         [](QWindow& w) {
             setStates(w, {}, Qt::WindowMinimized);
             w.requestActivate();
             return QVariant();
         }},
        {"maximize",
         [](QWindow& w) {
             setStates(w, Qt::WindowMaximized, {});
             return QVariant();
         }},
        {"unmaximize",
         [](QWindow& w) {
             setStates(w, {}, Qt::WindowMaximized);
             return QVariant();
         }},
        {"toggleMaximize",
         [](QWindow& w) {
             if (isMaximized(w))
                 setStates(w, {}, Qt::WindowMaximized);
             else
                 setStates(w, Qt::WindowMaximized, {});
             return QVariant();
         }},
        {"close",
         [](QWindow& w) {
             w.close();
             return QVariant();
         }},
        {"show",
         [](QWindow& w) {
             w.setVisible(true);
             return QVariant();
         }},
        {"hide",
         [](QWindow& w) {
             w.setVisible(false);
             return QVariant();
         }},
        {"startDragging",
         [](QWindow& w) {
             if (!w.startSystemMove())
                 throw WindowHostError("startDragging failed: the window system offers no move");
             return QVariant();
         }},
        {"scaleFactor", [](QWindow& w) { return QVariant(w.devicePixelRatio()); }},
        {"innerPosition",
         [](QWindow& w) { return QVariant(position(w.position(), w.devicePixelRatio())); }},
        {"outerPosition",
         [](QWindow& w) {
             return QVariant(position(w.frameGeometry().topLeft(), w.devicePixelRatio()));
         }},
        {"innerSize", [](QWindow& w) { return QVariant(size(w.size(), w.devicePixelRatio())); }},
        {"outerSize",
         [](QWindow& w) { return QVariant(size(w.frameGeometry().size(), w.devicePixelRatio())); }},
        {"isFullscreen",
         [](QWindow& w) { return QVariant(bool(w.windowStates() & Qt::WindowFullScreen)); }},
        {"isMinimized",
         [](QWindow& w) { return QVariant(bool(w.windowStates() & Qt::WindowMinimized)); }},
        {"isMaximized", [](QWindow& w) { return QVariant(isMaximized(w)); }},
        {"isFocused", [](QWindow& w) { return QVariant(w.isActive()); }},
        {"isDecorated",
         [](QWindow& w) { return QVariant(!(w.flags() & Qt::FramelessWindowHint)); }},
        {"isResizable", [](QWindow& w) { return QVariant(isResizable(w)); }},
        {"isMaximizable", [](QWindow& w) { return QVariant(isResizable(w)); }},
        {"isMinimizable", [](QWindow&) { return QVariant(true); }},
        {"isClosable", [](QWindow&) { return QVariant(true); }},
        {"isVisible", [](QWindow& w) { return QVariant(w.isVisible()); }},
        {"title", [](QWindow& w) { return QVariant(w.title()); }},
        {"currentMonitor", [](QWindow& w) { return monitor(w.screen()); }},
        {"primaryMonitor", [](QWindow&) { return monitor(QGuiApplication::primaryScreen()); }},
        {"availableMonitors",
         [](QWindow&) {
             QVariantList screens;
             for (const QScreen* screen : QGuiApplication::screens())
                 screens.append(monitor(screen));
             return QVariant(screens);
         }},
        {"theme",
         [](QWindow&) {
             const QColor window = QGuiApplication::palette().color(QPalette::Window);
             return QVariant(window.lightness() < 128 ? QStringLiteral("dark")
                                                      : QStringLiteral("light"));
         }},
    };
    return table;
}

} // namespace

QString refusedMessage(const QString& operation) {
    return QStringLiteral("%1 is not allowed: the host does not offer this feature").arg(operation);
}

QVariant performWindowOperation(QWindow& window, const QString& operation) {
    const auto found = operations().constFind(operation);
    if (found == operations().constEnd())
        throw WindowHostError(refusedMessage(operation).toStdString());
    return (*found)(window);
}
