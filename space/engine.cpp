#include "engine.h"

#include "audio_file.h"

Pcm16 requestSpeech(const QByteArray& recording) {
    if (recording.isEmpty())
        throw EngineError("No input audio was given.");
    QString error;
    std::optional<Pcm16> pcm = decodeAudioFile(recording, &error);
    if (!pcm)
        throw EngineError(error.toStdString());
    return std::move(*pcm);
}
