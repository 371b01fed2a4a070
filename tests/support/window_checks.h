#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>

class QQuickItem;
class QQuickWindow;

// Checks of what a window shows: its screenshots, their pixels, and the items of its visual tree.
namespace windowcheck {

// Saves a screenshot for looking at when ZARNU_SCREENSHOTS names a folder, as `name`.png.
void keep(const QImage& image, const QString& name);
// The same for what `window` shows now; the window is only grabbed when the folder is named.
void keep(QQuickWindow* window, const QString& name);

// The colour at `point` as "#rrggbb", or "(outside)" for a point off the image.
QString colourAt(const QImage& image, QPoint point);
// The pixels inside `box` whose colour is nearer `colour` than `tolerance`, counted as the sum
// of the differences of the three channels.
int pixelsOfColour(const QImage& image, const QRectF& box, const QColor& colour, int tolerance);
// The pixels inside `box` that are nearer `ink` than `background`: a drawing's pixels, with its
// antialiased edges, on that background.
int inkPixels(const QImage& image, const QRectF& box, const QColor& ink, const QColor& background);

enum class Visibility { Any, VisibleOnly };
// The first item named `name` at or below `root`, depth first; with VisibleOnly, hidden items of
// that name are passed over.
QQuickItem* findItem(QQuickItem* root, const QString& name,
                     Visibility visibility = Visibility::Any);
// The middle of `item`, in the window's coordinates.
QPoint centreOf(const QQuickItem* item);
// Whether the header button inside `link` has dropped into place: it fades in as it slides
// down, so it is in place once it is fully opaque.
bool headerButtonInPlace(const QQuickItem* link);

} // namespace windowcheck
