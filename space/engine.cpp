#include "space/engine.h"

#include "audio_format/audio_file.h"

namespace {

// The longest recording a job takes, and the sample rates a microphone records at.
constexpr qsizetype longestSeconds = 60;
constexpr int lowestRate = 8000;
constexpr int highestRate = 48000;

} // namespace

Pcm16 requestSpeech(const QByteArray& recording) {
    if (recording.isEmpty())
        throw Failure(Cause::Unusable, QStringLiteral("No input audio was given."));
    Pcm16 pcm = decodeAudioFile(recording);
    // Checked before anything is resampled: a file that declares a rate of 1 Hz would
    // otherwise become gigabytes at 16 kHz.
    if (pcm.sampleRate < lowestRate || pcm.sampleRate > highestRate)
        throw Failure(Cause::Unusable,
                      QStringLiteral("The recording's sample rate of %1 Hz is outside 8000 to "
                                     "48000 Hz.")
                          .arg(pcm.sampleRate));
    const qsizetype frames = pcm.samples.size() / pcm.channels;
    if (frames > longestSeconds * pcm.sampleRate)
        throw Failure(Cause::Unusable,
                      QStringLiteral("The recording is %1 s long; this Space takes at most %2 s "
                                     "of speech.")
                          .arg(double(frames) / pcm.sampleRate, 0, 'f', 1)
                          .arg(longestSeconds));
    return pcm;
}
