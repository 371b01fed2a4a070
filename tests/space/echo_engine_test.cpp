/*
 * Feeds WAV recordings to the echo engine and checks that they come back as 16 kHz mono, or fail
 * with the expected message. Inputs come from makeWav, some with header fields overwritten or a
 * chunk inserted. Each passes through echo(), which blocks on the coroutine attempt(); the audio
 * that returns is decoded again before its samples are compared.
 */
#include "audio_format/wav.h"
#include "space/echo_engine.h"
#include "tests/space/audio_fixture.h"

#include <QTest>
#include <QtEndian>
#include <cmath>

namespace {

// Sets one little-endian 16-bit field of a WAV header.
QByteArray patched16(QByteArray file, int offset, quint16 value) {
    // data() detaches the by-value copy, so the caller's array keeps its bytes and one WAV can
    // serve several rows. The offset must leave room for the whole value.
    qToLittleEndian(value, file.data() + offset);
    return file;
}

QByteArray patched32(QByteArray file, int offset, quint32 value) {
    qToLittleEndian(value, file.data() + offset);
    return file;
}

QByteArray withChunkBeforeFormat(const QByteArray& file) {
    // An odd-sized chunk is followed by one pad byte.
    QByteArray chunk = "LIST";
    // Size 3, three bytes and the pad: 12 bytes in all, put right after the 12 bytes of RIFF, size
    // and WAVE. A reader that forgets the pad looks for the next chunk one byte early.
    chunk.append("\x03\x00\x00\x00", 4).append("abc").append('\0');
    return file.left(12) + chunk + file.mid(12);
}

// On failure `error` is set and `result` stays default-constructed, so tests look at `error` first
// where they expect success.
struct Echoed {
    EngineResult result;
    std::optional<QString> error;
};

// Runs the engine to its end; a failure is caught inside the coroutine and kept as its message.
QCoro::Task<Echoed> attempt(QByteArray audio) {
    // Engine and request live in the coroutine's frame, so they last while translate() is
    // suspended.
    EchoEngine engine;
    EngineRequest request;
    request.task = QStringLiteral("S2ST (Speech to Speech translation)");
    request.inputMode = QStringLiteral("file");
    request.recording = audio;
    request.text = QStringLiteral("Howdy!");
    request.sourceLanguage = QStringLiteral("English");
    request.targetLanguage = QStringLiteral("French");
    Echoed echoed;
    try {
        echoed.result = co_await engine.translate(std::move(request));
    } catch (const Failure& error) {
        // Only Failure becomes a value; an exception of another type leaves through the task.
        echoed.error = error.detail();
    }
    co_return echoed;
}

// waitFor() spins an event loop until the task ends, which needs the application object made by
// the test's main.
Echoed echo(const QByteArray& audio) {
    return QCoro::waitFor(attempt(audio));
}

} // namespace

class EchoEngineTest : public QObject {
    Q_OBJECT

private slots:
    void convertsToMono16k_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<qint16>>("expected");

        const QByteArray ramp = makeWav(16000, 1, 4, [](int f, int) { return qint16(f * 100); });
        QTest::newRow("16 kHz mono passes unchanged")
            << makeWav(16000, 1, 3, [](int f, int) { return qint16(f * 7 - 5); })
            << QList<qint16>{-5, 2, 9};
        // The cut keeps two of the four samples while the data size still says 8 bytes, so this
        // row also covers a file shorter than it claims.
        QTest::newRow("a chunk before the format is skipped")
            << withChunkBeforeFormat(ramp.left(44 + 4)) << QList<qint16>{0, 100};
        // Offset 40 holds the data chunk's size in makeWav's 44-byte header.
        QTest::newRow("a streamed data chunk without a size runs to the end")
            << patched32(makeWav(16000, 1, 3, [](int f, int) { return qint16(f + 1); }), 40, 0)
            << QList<qint16>{1, 2, 3};
        QTest::newRow("an overlong data size is cut to the file")
            << patched32(makeWav(16000, 1, 2, [](int f, int) { return qint16(f + 1); }), 40,
                         0xFFFFFFFF)
            << QList<qint16>{1, 2};
    }

    void convertsToMono16k() {
        QFETCH(QByteArray, input);
        QFETCH(QList<qint16>, expected);

        const Echoed echoed = echo(input);
        QCOMPARE(echoed.error, std::nullopt);
        const EngineResult& result = echoed.result;

        const Pcm16 output = wav::decode(result.audioWav);
        QCOMPARE(output.channels, 1);
        QCOMPARE(output.sampleRate, 16000);
        QCOMPARE(output.samples, expected);
        // The request carried "Howdy!", so this shows that a speech job does not echo the text.
        QVERIFY(result.text.isEmpty());
    }

    // Other rates and layouts come back as 16 kHz mono of the same length and level.
    void convertsOtherRates_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("level");
        // 800 frames at 8 kHz last 0.1 s, which is 1600 samples at 16 kHz.
        QTest::newRow("8 kHz up") << makeWav(8000, 1, 800, [](int, int) { return qint16(300); })
                                  << 1600 << 300;
        // The channels average to (900 - 100) / 2 = 400.
        QTest::newRow("48 kHz stereo mixed and down")
            << makeWav(48000, 2, 4800, [](int, int c) { return qint16(c == 0 ? 900 : -100); })
            << 1600 << 400;
    }

    void convertsOtherRates() {
        QFETCH(QByteArray, input);
        QFETCH(int, samples);
        QFETCH(int, level);
        const Echoed echoed = echo(input);
        QCOMPARE(echoed.error, std::nullopt);
        const Pcm16 output = wav::decode(echoed.result.audioWav);
        QCOMPARE(output.channels, 1);
        QCOMPARE(output.sampleRate, 16000);
        // The length must match exactly; the level is then checked over samples 400 to 1199,
        // within 3 for 300 and 4 for 400.
        QCOMPARE(output.samples.size(), samples);
        // Away from the ends, where the filter sees past the recording.
        for (qsizetype i = samples / 4; i < samples * 3 / 4; ++i)
            QVERIFY2(std::abs(output.samples[i] - level) <= level / 100,
                     qPrintable(QString::number(output.samples[i])));
    }

    void keepsTheSoundOfSpeech() {
        // A 44.1 kHz stereo tone comes back as the same tone: same length, pitch and loudness.
        const int frames = 44100 / 2;
        // Both channels carry the same value, so mixing them keeps the amplitude.
        const QByteArray input = makeWav(44100, 2, frames, [](int f, int) {
            return qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * f / 44100.0)));
        });

        const Pcm16 output = wav::decode(echo(input).result.audioWav);

        // Half a second at 16 kHz is 8000 samples, give or take one for rounding.
        QVERIFY(std::abs(output.samples.size() - 8000) <= 1);
        int crossings = 0;
        qint16 peak = 0;
        for (qsizetype i = 1; i < output.samples.size(); ++i) {
            crossings += (output.samples[i - 1] < 0) != (output.samples[i] < 0);
            peak = qMax(peak, output.samples[i]);
        }
        // A sine changes sign twice a period: 440 Hz over 0.5 s gives 220 periods, hence 440
        // crossings.
        QVERIFY2(std::abs(crossings - 440) <= 4, qPrintable(QString::number(crossings)));
        QVERIFY2(peak > 7900 && peak <= 8000, qPrintable(QString::number(peak)));
    }

    void rejectsOtherAudio_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");

        const QByteArray wav = makeWav(16000, 1, 4, [](int, int) { return qint16(1); });
        QTest::newRow("no audio") << QByteArray() << "No input audio was given.";
        // The explicit length keeps the zero bytes, at which a plain C string would end.
        QTest::newRow("RIFF but not WAVE")
            << QByteArray("RIFF\0\0\0\0AVI LIST", 16) << "The audio is not a WAV file.";
        QTest::newRow("24-bit") << patched16(wav, 34, 24)
                                << "Only 16-bit PCM WAV audio is supported.";
        QTest::newRow("float") << patched16(wav, 20, 3)
                               << "Only 16-bit PCM WAV audio is supported.";
        QTest::newRow("no channels") << patched16(wav, 22, 0) << "The WAV format chunk is invalid.";
        // 36 bytes end with the format chunk, before any data chunk.
        QTest::newRow("header only") << wav.left(36) << "The WAV file has no audio data.";
    }

    void rejectsOtherAudio() {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        // An empty optional differs from every string, so audio that is accepted fails here too.
        QCOMPARE(echo(input).error, message);
    }
};

QTEST_GUILESS_MAIN(EchoEngineTest)
#include "echo_engine_test.moc"
