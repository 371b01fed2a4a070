#pragma once

#include "audio_format/pcm16.h"
#include "failure/failure.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace wav {

// Reads a RIFF/WAVE file holding 16-bit integer PCM. Throws an Unusable Failure, saying why, for
// anything else.
Pcm16 decode(const QByteArray& file);

// A canonical RIFF/WAVE file (one "fmt " and one "data" chunk).
QByteArray encode(const Pcm16& pcm);

} // namespace wav
