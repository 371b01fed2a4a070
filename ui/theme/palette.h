#pragma once

#include <QColor>
#include <QString>

// The palette: every colour is a family and a shade, built from one hue per family and a
// saturation/lightness ladder per shade. HSL values are converted to 8-bit RGB and rounded.
namespace palette {

// Converts CSS-style hsl(h s% l%) to RGB with each channel rounded to 0..255.
QColor fromHsl(double hue, double saturationPercent, double lightnessPercent);

// The colour of a family ("primary", "dark", "light", "error", "alert", "info", "success",
// "happy") at a shade (50 … 950); invalid when the palette has no such shade.
QColor color(const QString& family, int shade);

} // namespace palette
