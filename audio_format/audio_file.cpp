/*
 * Chooses the decoder by the first four bytes alone, so a RIFF file that isn't WAVE is refused by
 * the WAV decoder.
 */
#include "audio_format/audio_file.h"

#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"
#include "failure/failure.h"

Pcm16 decodeAudioFile(const QByteArray& file) {
    if (file.startsWith("RIFF"))
        return wav::decode(file);
    if (file.startsWith("OggS"))
        return oggopus::decode(file);
    throw Failure(Cause::Unusable,
                  QStringLiteral("The audio is neither a WAV nor an Ogg Opus file."));
}
