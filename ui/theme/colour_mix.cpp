/*
 * Blends two colours channel by channel on squared values, so halfway from 0 to 255 comes out as
 * 180 rather than 128.
 */
#include "ui/theme/colour_mix.h"

#include <algorithm>
#include <cmath>

QColor mixColours(const QColor& from, const QColor& to, double progress) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto channel = [progress](int start, int end) {
        const double square =
            double(start) * start + progress * (double(end) * end - double(start) * start);
        // Progress outside 0..1 can make the square negative or push the root past 255, so both
        // are bounded.
        return int(std::lround(std::clamp(std::sqrt(std::max(square, 0.0)), 0.0, 255.0)));
    };
    const double alpha = a.alphaF() + progress * (b.alphaF() - a.alphaF());
    QColor mixed(channel(a.red(), b.red()), channel(a.green(), b.green()),
                 channel(a.blue(), b.blue()));
    mixed.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return mixed;
}
