#pragma once

#include "audio/audio_platform.h"

class QAudioDevice;
class QAudioSource;
class QIODevice;

// A microphone, opened once and shared by every recorder and monitor built on it.
class QtCapture : public AudioCapture {
    Q_OBJECT
public:
    // Throws a Failure when the device is null (there is no microphone) or cannot be opened.
    QtCapture(const QAudioDevice& device, bool fellBack);
    ~QtCapture() override;

    void release() override;
    bool isLive() const override { return m_io != nullptr; }
    // Hands out what the microphone delivered but no one has read yet.
    void flush();

signals:
    // Microphone sound in the recording format, as it arrives.
    void audio(const QByteArray& pcm);

private:
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
};
