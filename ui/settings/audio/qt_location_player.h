#pragma once

#include "audio_platform.h"

class QAudioOutput;
class QMediaPlayer;

// Plays sound from an http or https address. Any other kind of location (a local file, a
// resource, inline data) is refused like an unplayable source: the player stays silent.
class QtLocationPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtLocationPlayer(const QString& location);
    ~QtLocationPlayer() override;

    void setSource(const QString& location) override;
    bool outputSelectionOffered() const override { return true; }
    QCoro::Task<void> setOutputDevice(const QString& deviceId) override;
    void play() override;
    void stop() override;

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    bool m_playable = false;
};
