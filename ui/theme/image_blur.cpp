#include "ui/theme/image_blur.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of three successive box blurs whose sum of variances matches a Gaussian's.
std::array<int, 3> boxWidths(double sigma) {
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[i] = i < lowerCount ? lower : upper;
    return widths;
}

// One box blur of `radius` px along a line of `count` pixels `stride` apart, from `source` into
// `target`. Pixels beyond the ends count as transparent. `mean` holds the rounded mean of every
// possible channel sum over the box, so no pixel pays for a division.
void boxLine(const QRgb* source, QRgb* target, int count, int stride, int radius,
             const std::vector<uchar>& mean) {
    int sums[4] = {0, 0, 0, 0};
    auto add = [&](int index, int sign) {
        if (index < 0 || index >= count)
            return;
        const QRgb p = source[index * stride];
        sums[0] += sign * int(qAlpha(p));
        sums[1] += sign * int(qRed(p));
        sums[2] += sign * int(qGreen(p));
        sums[3] += sign * int(qBlue(p));
    };
    for (int i = -radius; i < radius; ++i)
        add(i, 1);
    for (int i = 0; i < count; ++i) {
        add(i + radius, 1);
        target[i * stride] = qRgba(mean[sums[1]], mean[sums[2]], mean[sums[3]], mean[sums[0]]);
        add(i - radius, -1);
    }
}

} // namespace

void blurImage(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull())
        return;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const qsizetype line = image.bytesPerLine() / 4;
    std::vector<QRgb> scratch(size_t(line) * h);
    for (int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        if (radius == 0)
            continue;
        std::vector<uchar> mean(size_t(255 * width + 1));
        for (size_t sum = 0; sum < mean.size(); ++sum)
            mean[sum] = uchar((int(sum) + width / 2) / width);
        QRgb* pixels = reinterpret_cast<QRgb*>(image.bits());
        for (int y = 0; y < h; ++y)
            boxLine(pixels + y * line, scratch.data() + y * line, w, 1, radius, mean);
        for (int x = 0; x < w; ++x)
            boxLine(scratch.data() + x, pixels + x, h, int(line), radius, mean);
    }
}
