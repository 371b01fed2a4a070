// zarnu-bench-client BASE IN.wav RUNS: the app's translation request against the Space at BASE,
// timed from the moment the user stops recording to the translated speech's address. Each run
// first feeds IN.wav to the recording encoder as the microphone would (not timed); the clock then
// covers finishing the recording, connecting (configuration, API description), both uploads and
// the queued job. Prints one line per run: "finish MS total MS BYTES".
#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"
#include "bench/wav_input.h"
#include "client/client.h"
#include "client/file_value.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtEndian>
#include <cstdio>

namespace {

QByteArray littleEndian(const Pcm16& speech) {
    QByteArray pcm(speech.samples.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < speech.samples.size(); ++i)
        qToLittleEndian(speech.samples[i], pcm.data() + 2 * i);
    return pcm;
}

QCoro::Task<int> run(QString base, QByteArray pcm, int runs) {
    for (int i = 0; i < runs; ++i) {
        oggopus::SpeechEncoder encoder;
        for (qsizetype at = 0; at < pcm.size(); at += 3200)
            encoder.write(pcm.mid(at, 3200));
        QElapsedTimer clock;
        clock.start();
        const QByteArray recording = encoder.finish();
        const qint64 finished = clock.elapsed();
        try {
            const QVariant file =
                QVariant::fromValue(gradio::FileValue{recording, QStringLiteral("audio/wav"), {}});
            // Named, not built inside the awaited call: GCC 12 miscompiles such temporaries.
            const QVariantList inputs{QStringLiteral("S2ST (Speech to Speech translation)"),
                                      QStringLiteral("file"),
                                      file,
                                      file,
                                      QStringLiteral("Howdy!"),
                                      QStringLiteral("English"),
                                      QStringLiteral("English")};
            const auto connection = co_await gradio::client(base);
            const QJsonObject result = co_await connection->predict(QStringLiteral("/run"), inputs);
            const QString address =
                result.value("data").toArray().at(0).toObject().value("data").toString();
            if (address.isEmpty())
                throw std::runtime_error("no address in the result");
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zarnu-bench-client: %s\n", error.what());
            co_return 1;
        }
        std::printf("finish %lld total %lld bytes %lld\n", static_cast<long long>(finished),
                    static_cast<long long>(clock.elapsed()),
                    static_cast<long long>(recording.size()));
        std::fflush(stdout);
    }
    co_return 0;
}

QCoro::Task<> exitWith(QCoro::Task<int> work) {
    QCoreApplication::exit(co_await std::move(work));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zarnu-bench-client BASE IN.wav RUNS\n");
        return 2;
    }
    Pcm16 wav;
    try {
        wav = readWavInput(QString::fromLocal8Bit(argv[2]));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "zarnu-bench-client: %s: %s\n", argv[2], qPrintable(failure.detail()));
        return 1;
    }
    const QByteArray pcm = littleEndian(toMono(wav, oggopus::SpeechEncoder::sampleRate));
    exitWith(run(QString::fromLocal8Bit(argv[1]), pcm, QString::fromLocal8Bit(argv[3]).toInt()));
    return app.exec();
}
