#include "space/offline/narrow_band.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// A high-pass filter from about 4.5 kHz at 16 kHz: a windowed sinc low-pass taken from an
// impulse.
constexpr int taps = 63;

std::array<double, taps> highPass() {
    std::array<double, taps> filter{};
    const double cutoff = 4500.0 / 16000.0;
    for (int i = 0; i < taps; ++i) {
        const double x = i - (taps - 1) / 2.0;
        const double sinc =
            x == 0 ? 2 * cutoff
                   : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (taps - 1)) +
                              0.08 * std::cos(4 * std::numbers::pi * i / (taps - 1));
        filter[size_t(i)] = -sinc * window;
    }
    filter[(taps - 1) / 2] += 1;
    return filter;
}

// Upper-band energy this far below the whole's counts as none: wide-band speech keeps it within
// about 30 dB, an upsampled 8 kHz recording is 50 dB or more below.
constexpr double narrowRatio = 1e-4;

} // namespace

bool isNarrowBand(const QList<qint16>& samples) {
    static const std::array<double, taps> filter = highPass();
    double whole = 0, upper = 0;
    for (qsizetype i = taps; i < samples.size(); ++i) {
        double high = 0;
        for (int k = 0; k < taps; ++k)
            high += filter[size_t(k)] * samples[i - k];
        upper += high * high;
        whole += double(samples[i]) * samples[i];
    }
    return whole > 0 && upper < whole * narrowRatio;
}

QList<qint16> withMirroredUpperBand(const QList<qint16>& samples, double gain) {
    // Turning every other sample's sign shifts the spectrum by half the rate: f becomes 8 kHz - f.
    QList<qint16> widened(samples.size());
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double value = samples[i] * (1 + (i % 2 ? -gain : gain));
        widened[i] = qint16(std::clamp(std::lround(value), -32768L, 32767L));
    }
    return widened;
}
