#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

// A box shadow as style sheets describe it: the box's rounded rectangle grown by `spread` (shrunk
// when negative), moved by the offset and blurred by `blur` px, that is a Gaussian of standard
// deviation blur / 2.
struct BoxShadowStyle {
    double radius = 0;
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    double spread = 0;
};

// How far the shadow can reach beyond the box on any side, in whole px.
int boxShadowMargin(const BoxShadowStyle& style);

// The shadow of a box of `box` px in an image that is larger by the margin on every side, at
// `devicePixelRatio`. The shadow is opaque `colour` where fully covered; callers fade it to the
// colour's own opacity when drawing, which keeps faint shadows free of banding.
QImage paintBoxShadow(const BoxShadowStyle& style, const QSizeF& box, const QColor& colour,
                      qreal devicePixelRatio);
