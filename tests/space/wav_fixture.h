#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// A 16-bit PCM WAV file; `sample(frame, channel)` gives each value.
QByteArray makeWav(int rate, int channels, int frames,
                   const std::function<qint16(int, int)>& sample);

// What a peer reads back from a WAV file: its layout and the samples of its first channel.
struct WavContent {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QList<qint16> samples;
};
WavContent readWav(const QByteArray& file);
