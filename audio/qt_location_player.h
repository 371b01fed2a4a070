#pragma once

#include "audio/audio_platform.h"

#include <QUrl>

class QAudioOutput;
class QMediaPlayer;

// Plays sound from an http or https address. Any other kind of location (a local file, a
// resource, inline data) is refused like an unplayable source: the player stays silent.
//
// Playing again from the start loads the address again. Qt's player would seek back to the
// start instead, and on GStreamer that asks the server for a byte range: a server that does not
// serve ranges (as Gradio's file route may not) refuses it, and the player stays paused and
// silent for good.
class QtLocationPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtLocationPlayer(const QString& location);
    ~QtLocationPlayer() override;

    void setSource(const QString& location) override;
    QCoro::Task<void> setOutputDevice(const QString& deviceId) override;
    void play() override;
    // Silences the player and drops what it loaded; the next play() starts from the start.
    void stop() override;

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    // The address to play, empty when the location is not playable.
    QUrl m_url;
};
