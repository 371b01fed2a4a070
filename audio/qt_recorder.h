#pragma once

#include "audio/audio_platform.h"
#include "audio/loudness_meter.h"

#include <memory>

class QtCapture;
namespace oggopus {
class SpeechEncoder;
}

// Records a capture into one Ogg Opus file (16 kHz mono speech at about 24 kbit/s), encoded as
// the sound arrives and delivered as a single piece when the recorder stops; a recording without
// sound is delivered as an empty piece. Its level is measured on the sound before encoding.
class QtRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit QtRecorder(std::shared_ptr<QtCapture> capture);
    ~QtRecorder() override;

    void start() override;
    void stop() override;
    double level() const override { return m_meter.loudest(); }

private:
    std::shared_ptr<QtCapture> m_capture;
    std::unique_ptr<oggopus::SpeechEncoder> m_encoder;
    LoudnessMeter m_meter;
};
