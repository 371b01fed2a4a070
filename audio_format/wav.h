#pragma once

#include "audio_format/pcm16.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace wav {

// Reads a RIFF/WAVE file holding 16-bit integer PCM. On anything else it returns nothing and,
// when `error` is given, says why.
std::optional<Pcm16> decode(const QByteArray& file, QString* error = nullptr);

// A canonical RIFF/WAVE file (one "fmt " and one "data" chunk).
QByteArray encode(const Pcm16& pcm);

} // namespace wav
