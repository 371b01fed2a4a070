#pragma once

#include <QByteArray>
#include <functional>

// A 16-bit PCM WAV file; `sample(frame, channel)` gives each value.
QByteArray makeWav(int rate, int channels, int frames,
                   const std::function<qint16(int, int)>& sample);

// An Ogg Opus recording of 16 kHz mono sound, encoded as the app's recorder does it.
QByteArray makeOggOpus(int frames, const std::function<qint16(int)>& sample);

// An Ogg stream of one page holding one packet, such as the header of a codec other than Opus.
QByteArray oggPage(const QByteArray& packet);
