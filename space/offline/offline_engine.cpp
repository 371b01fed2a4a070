#include "space/offline/offline_engine.h"

#include "audio_format/wav.h"
#include "background/detached_task.h"
#include "space/offline/expressions.h"
#include "space/offline/language_routes.h"
#include "space/offline/text_cleanup.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QtConcurrent>
#include <QtDebug>
#include <variant>

namespace {

constexpr int speechRate = 16000;
const QString speechToSpeech = QStringLiteral("S2ST (Speech to Speech translation)");

// Wall time of each step of one job, for the log.
class StageClock {
public:
    StageClock() { m_clock.start(); }
    void lap(const char* stage) {
        const qint64 now = m_clock.elapsed();
        m_laps += QStringLiteral("%1 %2 ms, ").arg(QLatin1String(stage)).arg(now - m_last);
        m_last = now;
    }
    QString summary() const {
        return m_laps + QStringLiteral("total %1 ms").arg(m_clock.elapsed());
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QString m_laps;
};

Pcm16 readSpeech(const QByteArray& file) {
    return toMono(requestSpeech(file), speechRate);
}

Pcm16 noSpeech() {
    return Pcm16{speechRate, 1, {}};
}

EngineResult spoken(const Pcm16& speech, const QString& text) {
    EngineResult result;
    result.audioWav = wav::encode(toMono(speech, speechRate));
    result.text = text;
    return result;
}

} // namespace

OfflineEngine::OfflineEngine(std::unique_ptr<SpeechRecogniser> recogniser,
                             std::unique_ptr<SpeechSynthesiser> synthesiser,
                             const QString& warmLanguage)
    : m_recogniser(std::move(recogniser)), m_synthesiser(std::move(synthesiser)) {
    // The pairs whose recommended packages are left out, for the app's log; a job asking for
    // one fails with the same sentence, which the app shows.
    for (const QString& missing : missingPairs())
        qWarning().noquote() << missing;
    // Each pair holds hundreds of megabytes once loaded: only the chosen language's are; any
    // other loads on its first use.
    try {
        for (const QString& mode : languageRoute(QStringLiteral("English"), warmLanguage).modes)
            startDetached(pipeline(mode).warm(), QStringLiteral("Warming the translator failed"));
    } catch (const Failure& failure) {
        qWarning().noquote() << "Not loading a translator ahead:" << failure.detail();
    }
}

ApertiumPipeline& OfflineEngine::pipeline(const QString& mode) {
    std::unique_ptr<ApertiumPipeline>& slot = m_pipelines[mode];
    if (!slot)
        slot = std::make_unique<ApertiumPipeline>(mode);
    return *slot;
}

QCoro::Task<EngineResult> OfflineEngine::translate(EngineRequest request) {
    if (request.task != speechToSpeech)
        throw Failure(Cause::Unsupported, QStringLiteral("This Space does \"%1\" only, not \"%2\".")
                                              .arg(speechToSpeech, request.task));
    const LanguageRoute route = languageRoute(request.sourceLanguage, request.targetLanguage);
    StageClock clock;
    const Pcm16 speech = readSpeech(request.recording);
    clock.lap("read");

    QString recognised;
    if (mayHoldSpeech(speech.samples)) {
        // Recognition takes seconds: it runs on a worker thread so the server keeps answering
        // (queue updates, uploads) meanwhile.
        const std::shared_ptr<SpeechRecogniser> recogniser = m_recogniser;
        const QList<qint16> samples = speech.samples;
        // Named, not a temporary in the awaited expression: GCC 12 frees such temporaries early.
        QFuture<QString> recognition =
            QtConcurrent::run([recogniser, samples] { return recogniser->recognise(samples); });
        const QString heard = co_await recognition;
        recognised = tidyRecognisedText(heard);
    }
    clock.lap("recognise");

    QString text = recognised;
    for (const QString& mode : route.modes) {
        if (text.isEmpty())
            break;
        text = co_await translateWithExpressions(pipeline(mode), mode, text);
    }
    clock.lap("translate");

    Pcm16 translated = noSpeech();
    if (!text.isEmpty()) {
        // Synthesis of a long text takes a while too: on a worker thread as well.
        const std::shared_ptr<SpeechSynthesiser> synthesiser = m_synthesiser;
        const QByteArray voice = route.voice;
        // Its error comes back as a value: a QFuture carries no exception of ours.
        QFuture<std::variant<Pcm16, Failure>> synthesis =
            QtConcurrent::run([synthesiser, text, voice]() -> std::variant<Pcm16, Failure> {
                try {
                    return synthesiser->speak(text, voice);
                } catch (const Failure& failure) {
                    return failure;
                }
            });
        const std::variant<Pcm16, Failure> spokenText = co_await synthesis;
        if (const auto* failure = std::get_if<Failure>(&spokenText))
            throw *failure;
        translated = std::get<Pcm16>(spokenText);
    }
    EngineResult result = spoken(translated, text);
    result.recognised = recognised;
    clock.lap("speak");
    qInfo().noquote() << QStringLiteral("offline job, %1 to %2, %3 s of audio: %4")
                             .arg(request.sourceLanguage, request.targetLanguage)
                             .arg(double(speech.samples.size()) / speechRate, 0, 'f', 2)
                             .arg(clock.summary());
    co_return result;
}

QStringList OfflineEngine::sourceLanguages() const {
    return {QStringLiteral("English")}; // the recogniser's one language
}

QStringList OfflineEngine::targetLanguages() const {
    return servedTargets();
}

std::unique_ptr<Engine> makeOfflineEngine(const QString& warmLanguage) {
    return std::make_unique<OfflineEngine>(SpeechRecogniser::create(), SpeechSynthesiser::create(),
                                           warmLanguage);
}
