#include "audio_format/pcm16.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The resampling kernel: a sinc reaching `zeroCrossings` lobes each side under a Blackman
// window, tabulated at `steps` points a lobe and read with linear interpolation.
constexpr int zeroCrossings = 16;
constexpr int steps = 512;

const std::vector<double>& kernel() {
    static const std::vector<double> table = [] {
        std::vector<double> values(zeroCrossings * steps + 2);
        for (size_t i = 0; i < values.size(); ++i) {
            const double x = double(i) / steps;
            const double sinc =
                x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = std::min(x / zeroCrossings, 1.0);
            const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * w) +
                                  0.08 * std::cos(2 * std::numbers::pi * w);
            values[i] = sinc * window;
        }
        return values;
    }();
    return table;
}

double kernelAt(double lobes) {
    const double position = std::abs(lobes) * steps;
    const auto index = size_t(position);
    const std::vector<double>& table = kernel();
    if (index + 1 >= table.size())
        return 0;
    const double fraction = position - double(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

} // namespace

Pcm16 toMono(const Pcm16& pcm, int rate) {
    const qsizetype frames = pcm.frames();
    std::vector<double> mono(size_t(std::max<qsizetype>(frames, 0)));
    for (qsizetype f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < pcm.channels; ++c)
            sum += pcm.samples[f * pcm.channels + c];
        mono[size_t(f)] = sum / pcm.channels;
    }

    Pcm16 out{rate, 1, {}};
    if (frames == 0)
        return out;
    const qsizetype outFrames =
        qMax<qsizetype>(1, qsizetype(double(frames) * rate / pcm.sampleRate));
    out.samples.resize(outFrames);
    const double step = double(pcm.sampleRate) / rate;
    // Going down in rate, everything above the new Nyquist frequency is filtered out first (a
    // little below it, where the filter has done its work): otherwise it folds back into the
    // speech band as noise the recogniser hears.
    const double cutoff = step > 1 ? 0.95 / step : 1.0;
    const double reach = zeroCrossings / cutoff;
    // The value at output frame i: the input's own where the rates agree, else the filter's.
    const auto filtered = [&](qsizetype i) {
        if (step == 1)
            return mono[size_t(i)];
        const double position = double(i) * step;
        const auto first = std::max<qsizetype>(0, qsizetype(std::ceil(position - reach)));
        const auto last = std::min<qsizetype>(frames - 1, qsizetype(std::floor(position + reach)));
        double value = 0;
        for (qsizetype k = first; k <= last; ++k)
            value += mono[size_t(k)] * kernelAt((position - double(k)) * cutoff);
        return value * cutoff;
    };
    for (qsizetype i = 0; i < outFrames; ++i)
        out.samples[i] = qint16(qBound(-32768.0, std::round(filtered(i)), 32767.0));
    return out;
}
