// zarnu-bench-encode IN.wav OUT.ogg: encodes a WAV file into Ogg Opus as the app's recorder does,
// a tenth of a second at a time from 16 kHz mono.
#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"
#include "bench/wav_input.h"

#include <QFile>
#include <QtEndian>
#include <cstdio>

// Exits with 2 on a wrong argument count and with 1 when the input can't be read or the output
// can't be written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarnu-bench-encode IN.wav OUT.ogg\n");
        return 2;
    }
    Pcm16 wav;
    try {
        wav = readWavInput(QString::fromLocal8Bit(argv[1]));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "zarnu-bench-encode: %s: %s\n", argv[1], qPrintable(failure.detail()));
        return 1;
    }
    const Pcm16 speech = toMono(wav, oggopus::SpeechEncoder::sampleRate);
    oggopus::SpeechEncoder encoder;
    // Counted in samples, not bytes: 1600 of them, so 3200 bytes a call. A recording of 4000
    // samples goes in as 1600, 1600 and 800.
    const qsizetype chunk = oggopus::SpeechEncoder::sampleRate / 10;
    for (qsizetype at = 0; at < speech.samples.size(); at += chunk) {
        const qsizetype count = qMin(chunk, speech.samples.size() - at);
        QByteArray pcm(count * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            qToLittleEndian(speech.samples[at + i], pcm.data() + 2 * i);
        encoder.write(pcm);
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    // The encoder is finished only once the file is open; if opening fails, its destructor
    // releases it instead. Input without samples gives an empty file, which still counts as
    // success.
    if (!out.open(QIODevice::WriteOnly) || out.write(encoder.finish()) < 0) {
        std::fprintf(stderr, "zarnu-bench-encode: %s: %s\n", argv[2],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
