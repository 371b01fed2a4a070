#include "ui/translate/record_screen_state.h"

#include "audio/audio_platform.h"
#include "audio/translated_audio_player.h"
#include "background/detached_task.h"
#include "client/file_value.h"
#include "failure/failure.h"
#include "preferences/preferences.h"
#include "service/translation_service.h"
#include "ui/program/engine_parts.h"
#include "ui/translate/status_text.h"

#include <QDebug>
#include <QPointer>
#include <QQmlEngine>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The recording behind a local locator, or nothing (with the reason logged).
QCoro::Task<std::optional<AudioBlob>> readBack(AudioPlatform& platform, QString locator) {
    try {
        co_return co_await platform.readLocator(locator);
    } catch (const Failure& failure) {
        qCritical().noquote() << "The recording could not be read back:" << failure.detail();
    }
    co_return std::nullopt;
}

} // namespace

RecordScreenState::RecordScreenState(QObject* parent) : QObject(parent) {
    // A precise clock: a coarse one may drift by a twentieth over a minute.
    m_clock.setTimerType(Qt::PreciseTimer);
    m_clock.setInterval(std::chrono::seconds(1));
    connect(&m_clock, &QTimer::timeout, this, &RecordScreenState::tick);
}

RecordScreenState::RecordScreenState(AudioPlatform& platform, Preferences& preferences,
                                     TranslationService& service, QObject* parent)
    : RecordScreenState(parent) {
    use(platform, preferences, service);
}

void RecordScreenState::classBegin() {
    const QQmlEngine* engine = qmlEngine(this);
    auto* platform = engine_parts::take<AudioPlatform>(engine);
    auto* preferences = engine_parts::take<Preferences>(engine);
    auto* service = engine_parts::take<TranslationService>(engine);
    if (platform && preferences && service)
        use(*platform, *preferences, *service);
    else
        qCritical() << "The record screen was made without the program's parts";
}

void RecordScreenState::use(AudioPlatform& platform, Preferences& preferences,
                            TranslationService& service) {
    m_platform = &platform;
    m_preferences = &preferences;
    m_service = &service;
    connect(&preferences, &Preferences::fromLanguageChanged, this,
            &RecordScreenState::languagePairChanged);
    connect(&preferences, &Preferences::toLanguageChanged, this,
            &RecordScreenState::languagePairChanged);
    connect(&service, &TranslationService::progressChanged, this, [this] {
        if (m_loading)
            emit statusChanged();
    });
}

RecordScreenState::~RecordScreenState() {
    // Recordings still running end here unsent: their data and stop notices go nowhere.
    for (const auto& recorder : m_recorders) {
        recorder->disconnect(this);
        recorder->stop();
    }
}

QString RecordScreenState::visibleState() const {
    if (m_loading)
        return QStringLiteral("loading");
    return recording() ? QStringLiteral("recording") : QStringLiteral("idle");
}

QString RecordScreenState::colourName() const {
    const QString state = visibleState();
    return state == QLatin1String("idle") ? QStringLiteral("primary") : state;
}

QString RecordScreenState::tooltipText() const {
    if (m_loading)
        return QStringLiteral("Translating…");
    return recording() ? QStringLiteral("Stop") : QStringLiteral("Record");
}

QString RecordScreenState::statusText() const {
    // A notice given as the recording started (another microphone in use) stays under the time.
    if (recording())
        return m_failure.isEmpty() ? statustext::recording(m_elapsed)
                                   : statustext::recording(m_elapsed) + u'\n' + m_failure;
    if (m_loading)
        return statustext::progress(m_service->stage(), m_service->hubStage(),
                                    m_service->queuePosition(), m_service->queueSize(),
                                    m_service->eta());
    return m_failure;
}

QString RecordScreenState::languagePair() const {
    if (!m_preferences)
        return {};
    return m_preferences->fromLanguage() + QStringLiteral(" → ") + m_preferences->toLanguage();
}

QString RecordScreenState::resultLocation() const {
    return m_player ? m_player->source() : QString();
}

void RecordScreenState::press() {
    if (!m_platform || m_loading || m_opening)
        return;
    if (recording())
        stopRecording();
    else
        startDetached(startRecording(), QStringLiteral("Starting a recording failed"));
}

void RecordScreenState::cancel() {
    if (!m_loading)
        return;
    m_cancelRequested = true;
    m_service->cancel();
}

void RecordScreenState::replay() {
    if (m_player && !m_loading && !recording())
        m_player->replay();
}

void RecordScreenState::tick() {
    ++m_elapsed;
    // Spaces cut longer speech: the recording is sent as it is at the limit.
    if (m_elapsed >= statustext::recordingLimit && recording())
        stopRecording();
    else
        emit statusChanged();
}

void RecordScreenState::showFailure(const QString& sentence) {
    m_failure = sentence;
    emit statusChanged();
}

QCoro::Task<void> RecordScreenState::startRecording() {
    QPointer<RecordScreenState> self(this);
    AudioPlatform& platform = *m_platform;
    m_opening = true;
    showFailure(QString());
    std::shared_ptr<AudioCapture> capture;
    std::optional<Failure> refused;
    // Named: GCC 12 mishandles temporaries inside the awaited expression.
    const QString microphone = m_preferences->microphone();
    try {
        capture = co_await platform.openCapture(microphone);
    } catch (const Failure& error) {
        // No microphone or no access: the screen stays idle and says why.
        refused = error;
    }
    if (!self) {
        if (capture)
            capture->release();
        co_return;
    }
    m_opening = false;
    if (!capture) {
        showFailure(statustext::microphone(*refused));
        co_return;
    }
    if (capture->fellBack())
        showFailure(statustext::microphoneFellBack());

    std::unique_ptr<AudioRecorder> recorder;
    try {
        recorder = platform.createRecorder(capture);
    } catch (const Failure& error) {
        capture->release();
        showFailure(statustext::microphone(error));
        co_return;
    }
    // Each recording keeps its own pieces, so a recording that is still stopping cannot mix
    // with the next one.
    auto pieces = std::make_shared<QList<QByteArray>>();
    AudioRecorder* active = recorder.get();
    connect(active, &AudioRecorder::dataAvailable, this, [pieces](const QByteArray& piece) {
        if (!piece.isEmpty())
            pieces->append(piece);
    });
    connect(active, &AudioRecorder::stopped, this, [this, active, pieces, capture] {
        capture->release();
        recorderStopped(active, *pieces);
    });
    m_recorders.push_back(std::move(recorder));
    m_activeRecorder = active;
    active->start();
    m_elapsed = 0;
    m_clock.start();
    emit visibleStateChanged();
    emit statusChanged();
}

void RecordScreenState::stopRecording() {
    m_clock.stop();
    std::exchange(m_activeRecorder, nullptr)->stop();
    emit visibleStateChanged();
    emit statusChanged();
}

void RecordScreenState::recorderStopped(AudioRecorder* recorder, const QList<QByteArray>& pieces) {
    // A recorder that stops by itself (its microphone went away) ends the recording too.
    if (m_activeRecorder == recorder) {
        m_clock.stop();
        m_activeRecorder = nullptr;
        emit visibleStateChanged();
        emit statusChanged();
    }
    // The recorder is inside its own signal: it goes once that has returned.
    for (auto it = m_recorders.begin(); it != m_recorders.end(); ++it) {
        if (it->get() == recorder) {
            it->release()->deleteLater();
            m_recorders.erase(it);
            break;
        }
    }
    // Silence is not worth a request: the user is told where to look instead.
    if (recorder->level() < AudioRecorder::speechLevel) {
        showFailure(QStringLiteral("No speech was heard. Check the microphone in Settings."));
        return;
    }
    if (pieces.isEmpty())
        return;
    const AudioBlob recording =
        AudioPlatform::join(pieces, QLatin1String(AudioRecorder::mediaType));
    startDetached(translate(m_platform->makeLocator(recording)),
                  QStringLiteral("Translating a recording failed"));
}

QCoro::Task<void> RecordScreenState::translate(QString locator) {
    // The request outlives the screen if need be; only its result needs the screen.
    QPointer<RecordScreenState> self(this);
    AudioPlatform& platform = *m_platform;
    Preferences& preferences = *m_preferences;
    QPointer<TranslationService> service(m_service);
    const bool onThisComputer = m_service->target().local != nullptr;
    m_cancelRequested = false;
    setLoading(true);
    // Named: GCC 12 mishandles temporaries inside the awaited expression.
    const QString from = preferences.fromLanguage();
    const QString to = preferences.toLanguage();
    QString failure;
    std::optional<Translation> translation;
    bool cancelled = false;
    try {
        if (locator.isEmpty())
            throw std::runtime_error("Invalid audio URL.");
        const std::optional<AudioBlob> recording = co_await readBack(platform, locator);
        if (!recording)
            failure = statustext::recordingUnreadable();
        // A cancel while the recording was read back ends the request before it is sent.
        else if (service && self && !self->m_cancelRequested) {
            const gradio::FileValue file{recording->bytes, recording->mediaType,
                                         QLatin1String(AudioRecorder::fileName)};
            translation = co_await service->translate(file, from, to);
        }
    } catch (const Failure& error) {
        // A cancel was asked for by the user: nothing went wrong.
        cancelled = error.cause() == Cause::Cancelled;
        if (!cancelled) {
            qCritical().noquote() << "Error occurred:" << error.detail();
            failure = statustext::failure(error, from, to, onThisComputer);
        }
    } catch (const std::exception& error) {
        qCritical().noquote() << "Error occurred:" << QString::fromUtf8(error.what());
        failure = statustext::unexpectedFailure();
    }
    // The recording's local copy is no longer needed once the request has ended.
    platform.releaseLocator(locator);
    if (!self)
        co_return;
    // Whatever the request ended with, a cancelled one leaves no result on the screen: the one
    // before would read as the answer to what was just said.
    if (cancelled || self->m_cancelRequested) {
        self->dropResult();
        failure = statustext::cancelled();
    } else if (translation) {
        self->showResult(*translation);
    }
    self->m_failure = failure;
    self->setLoading(false);
}

void RecordScreenState::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit visibleStateChanged();
    emit statusChanged();
}

void RecordScreenState::dropResult() {
    if (!m_player && m_translatedText.isEmpty() && m_recognisedText.isEmpty())
        return;
    m_player.reset();
    m_translatedText.clear();
    m_recognisedText.clear();
    emit resultLocationChanged();
}

void RecordScreenState::showResult(const Translation& translation) {
    m_translatedText = translation.text;
    m_recognisedText = translation.recognised;
    if (m_player)
        m_player->setSource(translation.speech);
    else
        m_player = std::make_unique<TranslatedAudioPlayer>(*m_platform, *m_preferences,
                                                           translation.speech);
    emit resultLocationChanged();
}
