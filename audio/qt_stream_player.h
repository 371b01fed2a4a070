#pragma once

#include "audio/audio_platform.h"

#include <QAudioDevice>

class QAudioSink;
class QIODevice;
class QtCapture;

// Plays a live microphone capture on a playback device until stopped or the capture ends.
class QtStreamPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtStreamPlayer(std::shared_ptr<QtCapture> capture);
    ~QtStreamPlayer() override;

    // A stream player's source is its capture.
    void setSource(const QString&) override {}
    QCoro::Task<void> setOutputDevice(const QString& deviceId) override;
    void play() override;
    void stop() override;

private:
    void openSink();
    void closeSink();

    std::shared_ptr<QtCapture> m_capture;
    QAudioDevice m_device;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_sinkIo = nullptr;
    bool m_playing = false;
};
