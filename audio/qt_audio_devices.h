#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QString>

namespace qtaudio {

// What the microphone is recorded and monitored in: 16 kHz mono 16-bit, what the recording's
// speech encoder takes.
QAudioFormat recordingFormat();

// The system's default devices are the sound server's (sound_server_defaults.h), as they are at
// the moment of asking, or Qt's when the server does not say.

// The listed playback device with this id, or the system's default one for an empty id; throws
// a NoDevice Failure when none is listed.
QAudioDevice outputDevice(const QString& deviceId);

// The listed microphone with this id, or else the system's default one (null when there is none);
// sets fellBack when an id was given but not listed.
QAudioDevice inputDevice(const QString& deviceId, bool& fellBack);

} // namespace qtaudio
