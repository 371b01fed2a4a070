#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

// The painted discs of the record button: a circle filled with a radial gradient, with an
// optional inner border, grown by a spread and softened by a Gaussian blur.
struct DiscStyle {
    double diameter = 100;
    // From the centre colour at the centre to the edge colour at the corners of the disc's box.
    QColor centre;
    QColor edge;
    // Drawn inside the disc's diameter.
    double borderWidth = 0;
    QColor border;
    // Grows the disc by this many px on every side before the blur.
    double spread = 0;
    // The standard deviation of the Gaussian blur, in px.
    double blur = 0;
};

// How far beyond the disc the blur reaches visibly (three standard deviations), plus the spread.
double discMargin(const DiscStyle& style);

// The disc centred in an image of `size` px at `devicePixelRatio`, premultiplied ARGB.
QImage paintDisc(const DiscStyle& style, const QSizeF& size, qreal devicePixelRatio);
