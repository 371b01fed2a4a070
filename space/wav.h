#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace wav {

// Interleaved 16-bit PCM with its layout.
struct Pcm16 {
    int sampleRate = 0;
    int channels = 0;
    QList<qint16> samples;
};

// Reads a RIFF/WAVE file holding 16-bit integer PCM. On anything else it returns nothing and,
// when `error` is given, says why.
std::optional<Pcm16> decode(const QByteArray& file, QString* error = nullptr);

// Averages the channels into one and resamples linearly to `rate`.
Pcm16 toMono(const Pcm16& pcm, int rate);

// A canonical RIFF/WAVE file (one "fmt " and one "data" chunk).
QByteArray encode(const Pcm16& pcm);

} // namespace wav
