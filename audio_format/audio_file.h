#pragma once

#include "audio_format/pcm16.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads a recording in any format the program knows, told apart by its first bytes rather than
// by any label: WAV ("RIFF…WAVE") or Ogg Opus ("OggS"). On anything else returns nothing and,
// when `error` is given, says why.
std::optional<Pcm16> decodeAudioFile(const QByteArray& file, QString* error = nullptr);
