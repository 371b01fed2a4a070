#pragma once

#include "audio/audio_platform.h"

#include <QMediaDevices>
#include <QStringList>
#include <QTimer>

// The audio platform on Qt Multimedia: microphones through QAudioSource, recordings as Ogg Opus,
// players on QAudioSink (live stream) and QMediaPlayer (location). Device ids are
// QAudioDevice::id(), stable across runs (the sink name on PulseAudio).
class QtAudioPlatform : public AudioPlatform {
public:
    QCoro::Task<std::shared_ptr<AudioCapture>> openCapture(QString deviceId) override;
    std::unique_ptr<AudioRecorder>
    createRecorder(const std::shared_ptr<AudioCapture>& capture) override;

    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override;
    void watchDevices(std::function<void()> changed) override;

    std::unique_ptr<AudioPlayer>
    createStreamPlayer(const std::shared_ptr<AudioCapture>& capture) override;
    std::unique_ptr<AudioPlayer> createLocationPlayer(const QString& location) override;

private:
    // Qt's notice of devices coming and going; made when first watched.
    std::unique_ptr<QMediaDevices> m_notices;
    // Qt 6.4's PulseAudio back end updates its device lists but sends no notice; a look at the
    // lists every second catches what the notice misses.
    QTimer m_listCheck;
    QStringList m_listed;
};
