#include "engine.h"

wav::Pcm16 requestSpeech(const QByteArray& audioWav) {
    if (audioWav.isEmpty())
        throw EngineError("No input audio was given.");
    QString error;
    std::optional<wav::Pcm16> pcm = wav::decode(audioWav, &error);
    if (!pcm)
        throw EngineError(error.toStdString());
    return std::move(*pcm);
}
