#pragma once

#include "audio_format/pcm16.h"
#include "failure/failure.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads a recording in any format the program knows, told apart by its first bytes rather than
// by any label: WAV ("RIFF…WAVE") or Ogg Opus ("OggS"). Throws an Unusable Failure, saying why,
// for anything else.
Pcm16 decodeAudioFile(const QByteArray& file);
