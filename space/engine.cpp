#include "engine.h"

namespace {

// The longest recording a job takes, and the sample rates a microphone records at.
constexpr qsizetype longestSeconds = 60;
constexpr int lowestRate = 8000;
constexpr int highestRate = 48000;

} // namespace

wav::Pcm16 requestSpeech(const QByteArray& audioWav) {
    if (audioWav.isEmpty())
        throw EngineError("No input audio was given.");
    QString error;
    std::optional<wav::Pcm16> pcm = wav::decode(audioWav, &error);
    if (!pcm)
        throw EngineError(error.toStdString());
    // Checked before anything is resampled: a file that declares a rate of 1 Hz would
    // otherwise become gigabytes at 16 kHz.
    if (pcm->sampleRate < lowestRate || pcm->sampleRate > highestRate)
        throw EngineError("The recording's sample rate of " + std::to_string(pcm->sampleRate) +
                          " Hz is outside 8000 to 48000 Hz.");
    if (pcm->samples.size() / pcm->channels > longestSeconds * pcm->sampleRate)
        throw EngineError("The recording is longer than 60 seconds.");
    return std::move(*pcm);
}
