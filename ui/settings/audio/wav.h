#pragma once

#include <QByteArray>

// A RIFF/WAVE file holding 16-bit little-endian PCM.
QByteArray wavFromPcm16(const QByteArray& pcm, int sampleRate, int channels);
