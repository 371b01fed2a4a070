#include "pcm16.h"

#include <QtGlobal>
#include <cmath>

Pcm16 toMono(const Pcm16& pcm, int rate) {
    const qsizetype frames = pcm.frames();
    QList<double> mono(frames);
    for (qsizetype f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < pcm.channels; ++c)
            sum += pcm.samples[f * pcm.channels + c];
        mono[f] = sum / pcm.channels;
    }

    Pcm16 out{rate, 1, {}};
    if (frames == 0)
        return out;
    const qsizetype outFrames =
        qMax<qsizetype>(1, qsizetype(double(frames) * rate / pcm.sampleRate));
    out.samples.resize(outFrames);
    const double step = double(pcm.sampleRate) / rate;
    for (qsizetype i = 0; i < outFrames; ++i) {
        const double position = i * step;
        const qsizetype left = qMin<qsizetype>(qsizetype(position), frames - 1);
        const qsizetype right = qMin<qsizetype>(left + 1, frames - 1);
        const double fraction = position - double(left);
        const double value = mono[left] + (mono[right] - mono[left]) * fraction;
        out.samples[i] = qint16(qBound(-32768.0, std::round(value), 32767.0));
    }
    return out;
}
