#pragma once

#include "audio_platform.h"

class QtCapture;

// Records a capture into one WAV file (16 kHz mono 16-bit), delivered as a single piece when the
// recorder stops; a recording without sound is delivered as an empty piece.
class QtRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit QtRecorder(std::shared_ptr<QtCapture> capture);

    void start() override;
    void stop() override;

private:
    std::shared_ptr<QtCapture> m_capture;
    QByteArray m_pcm;
    bool m_recording = false;
};
