#pragma once

#include <QString>

// The sound server's own default playback device and microphone, by the ids Qt gives devices (the
// sink and source names on PulseAudio), as they are at the moment of asking. Qt 6.4 does not know
// them: its default devices are only the first ones it lists.
struct SoundServerDefaults {
    QString playbackDevice;
    QString microphone;
};

// Empty texts when the server cannot say within a moment, or the program is built without
// PulseAudio.
SoundServerDefaults soundServerDefaults();
