#pragma once

#include <QImage>

// Blurs an image in place with three box blurs that together approximate a Gaussian of standard
// deviation `sigma` px; the image becomes premultiplied ARGB. Pixels beyond the edges count as
// transparent. Blurring once into an image and then only moving or fading it keeps soft shapes
// cheap to animate.
void blurImage(QImage& image, double sigma);
