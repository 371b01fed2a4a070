#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QString>

namespace qtaudio {

// What the microphone is recorded and monitored in: 16 kHz mono 16-bit, what the recording's
// speech encoder takes.
QAudioFormat recordingFormat();

// The listed playback device with this id; throws AudioError ("NotFoundError") when none is.
QAudioDevice outputDevice(const QString& deviceId);

} // namespace qtaudio
