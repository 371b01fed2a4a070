#pragma once

#include "audio_format/pcm16.h"
#include "failure/failure.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct OggOpusEnc;

namespace oggopus {

// Encodes 16 kHz mono speech into an Ogg Opus file as it arrives, at about 24 kbit/s with the
// encoder tuned for voice. Pages join the file while recording goes on, so finishing only drains
// the last fraction of a second.
class SpeechEncoder {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int bitsPerSecond = 24000;

    // Throws std::bad_alloc when the encoder cannot be made.
    SpeechEncoder();
    ~SpeechEncoder();
    SpeechEncoder(const SpeechEncoder&) = delete;
    SpeechEncoder& operator=(const SpeechEncoder&) = delete;

    // Takes 16-bit little-endian samples; a trailing odd byte waits for the next call.
    void write(const QByteArray& pcm);
    // Ends the stream and hands over the whole file; empty when no sample was written.
    QByteArray finish();
    // What has been written to the file so far.
    qsizetype fileSize() const { return m_file.size(); }

private:
    static int append(void* encoder, const unsigned char* bytes, int length);

    OggOpusEnc* m_encoder = nullptr;
    QByteArray m_file;
    QByteArray m_oddByte;
    qsizetype m_samples = 0;
};

// Reads an Ogg Opus file into mono PCM at 48 kHz, Opus's own rate, with the encoder's delay and
// padding trimmed. A file cut short after some whole pages gives what they hold. Throws an
// Unusable Failure, saying why, for anything else or a damaged stream.
Pcm16 decode(const QByteArray& file);

} // namespace oggopus
