#include "tests/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <cstdlib>

namespace windowcheck {

namespace {

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// Counts the pixels of `box`, cut to the image, for which `counts` holds.
template <typename Counts> int countPixels(const QImage& image, const QRectF& box, Counts counts) {
    const QRect area = box.toAlignedRect().intersected(image.rect());
    int pixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            pixels += counts(image.pixelColor(x, y));
    return pixels;
}

} // namespace

void keep(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ZARNU_SCREENSHOTS");
    if (!folder.isEmpty())
        image.save(folder + "/" + name + ".png");
}

void keep(QQuickWindow* window, const QString& name) {
    if (qEnvironmentVariableIsEmpty("ZARNU_SCREENSHOTS"))
        return;
    keep(window->grabWindow(), name);
}

QString colourAt(const QImage& image, QPoint point) {
    return image.valid(point) ? image.pixelColor(point).name() : QStringLiteral("(outside)");
}

int pixelsOfColour(const QImage& image, const QRectF& box, const QColor& colour, int tolerance) {
    return countPixels(image, box,
                       [&](const QColor& pixel) { return distance(pixel, colour) < tolerance; });
}

int inkPixels(const QImage& image, const QRectF& box, const QColor& ink, const QColor& background) {
    return countPixels(image, box, [&](const QColor& pixel) {
        return distance(pixel, ink) < distance(pixel, background);
    });
}

QQuickItem* findItem(QQuickItem* root, const QString& name, Visibility visibility) {
    if (!root)
        return nullptr;
    if (root->objectName() == name && (visibility == Visibility::Any || root->isVisible()))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name, visibility))
            return found;
    return nullptr;
}

QPoint centreOf(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width(), item->height()) / 2).toPoint();
}

bool headerButtonInPlace(const QQuickItem* link) {
    const QList<QQuickItem*> inside = link ? link->childItems() : QList<QQuickItem*>();
    return !inside.isEmpty() && qFuzzyCompare(inside.first()->opacity(), 1.0);
}

} // namespace windowcheck
