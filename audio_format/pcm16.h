#pragma once

#include <QList>

// Interleaved 16-bit PCM with its layout.
struct Pcm16 {
    int sampleRate = 0;
    int channels = 0;
    QList<qint16> samples;

    qsizetype frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0; }
};

// Averages the channels into one and resamples to `rate` with a windowed-sinc filter, which
// keeps the band both rates hold and drops the rest.
Pcm16 toMono(const Pcm16& pcm, int rate);
