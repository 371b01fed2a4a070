#include "space/offline/noise_floor.h"

#include <algorithm>
#include <random>

namespace {

// Uniform in ±64, about 37 RMS: louder floors helped espeak-ng's voices further but cost the
// natural-sounding ones.
constexpr int peak = 64;

} // namespace

QList<qint16> withNoiseFloor(const QList<qint16>& samples) {
    // A fixed seed: the same recording is always heard the same way.
    std::minstd_rand noise(1);
    std::uniform_int_distribution<int> spread(-peak, peak);
    QList<qint16> floored(samples.size());
    for (qsizetype i = 0; i < samples.size(); ++i)
        floored[i] = qint16(std::clamp(samples[i] + spread(noise), -32768, 32767));
    return floored;
}
