#include "audio_format/audio_file.h"

#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"

std::optional<Pcm16> decodeAudioFile(const QByteArray& file, QString* error) {
    if (file.startsWith("RIFF"))
        return wav::decode(file, error);
    if (file.startsWith("OggS"))
        return oggopus::decode(file, error);
    if (error)
        *error = QStringLiteral("The audio is neither a WAV nor an Ogg Opus file.");
    return std::nullopt;
}
