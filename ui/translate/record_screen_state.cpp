#include "record_screen_state.h"

#include "audio/audio_platform.h"
#include "file_value.h"
#include "preferences/preferences.h"
#include "service_error.h"
#include "translated_audio_player.h"
#include "translation_service.h"

#include <QDebug>
#include <QPointer>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The recording behind a local locator, or nothing (with the reason logged).
QCoro::Task<std::optional<AudioBlob>> readBack(AudioPlatform& platform, QString locator) {
    QString failure;
    try {
        const LocatorResponse response = co_await platform.readLocator(locator);
        if (response.ok)
            co_return response.body;
        failure = QStringLiteral("Failed to fetch the audio. Status: ") + response.statusText;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    qCritical().noquote() << "Error converting URL to Blob:" << failure;
    co_return std::nullopt;
}

} // namespace

RecordScreenState::RecordScreenState(QObject* parent)
    : RecordScreenState(AudioPlatform::current(), *Preferences::instance(),
                        *TranslationService::instance(), parent) {}

RecordScreenState::RecordScreenState(AudioPlatform& platform, Preferences& preferences,
                                     TranslationService& service, QObject* parent)
    : QObject(parent), m_platform(platform), m_preferences(preferences), m_service(service) {}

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
        return QStringLiteral("loading...");
    return recording() ? QStringLiteral("Stop") : QStringLiteral("Record");
}

QString RecordScreenState::resultLocation() const {
    return m_player ? m_player->source() : QString();
}

void RecordScreenState::press() {
    if (m_loading || m_opening)
        return;
    if (recording())
        stopRecording();
    else
        startRecording();
}

QCoro::Task<void> RecordScreenState::startRecording() {
    QPointer<RecordScreenState> self(this);
    AudioPlatform& platform = m_platform;
    m_opening = true;
    std::shared_ptr<AudioCapture> capture;
    try {
        capture = co_await platform.openCapture();
    } catch (const AudioError&) {
        // No microphone or no access: the screen stays idle and says nothing.
    }
    if (!self) {
        if (capture)
            capture->release();
        co_return;
    }
    m_opening = false;
    if (!capture)
        co_return;

    std::unique_ptr<AudioRecorder> recorder;
    try {
        recorder = platform.createRecorder(capture);
    } catch (const AudioError&) {
        capture->release();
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
    emit visibleStateChanged();
}

void RecordScreenState::stopRecording() {
    std::exchange(m_activeRecorder, nullptr)->stop();
    emit visibleStateChanged();
}

void RecordScreenState::recorderStopped(AudioRecorder* recorder, const QList<QByteArray>& pieces) {
    // A recorder that stops by itself (its microphone went away) ends the recording too.
    if (m_activeRecorder == recorder) {
        m_activeRecorder = nullptr;
        emit visibleStateChanged();
    }
    // The recorder is inside its own signal: it goes once that has returned.
    for (auto it = m_recorders.begin(); it != m_recorders.end(); ++it) {
        if (it->get() == recorder) {
            it->release()->deleteLater();
            m_recorders.erase(it);
            break;
        }
    }
    if (pieces.isEmpty())
        return;
    const AudioBlob recording = AudioPlatform::join(pieces, QStringLiteral("audio/wav"));
    translate(m_platform.makeLocator(recording));
}

QCoro::Task<void> RecordScreenState::translate(QString locator) {
    // The request outlives the screen if need be; only its result needs the screen.
    QPointer<RecordScreenState> self(this);
    AudioPlatform& platform = m_platform;
    Preferences& preferences = m_preferences;
    QPointer<TranslationService> service(&m_service);
    setLoading(true);
    try {
        if (locator.isEmpty())
            throw std::runtime_error("Invalid audio URL.");
        const std::optional<AudioBlob> recording = co_await readBack(platform, locator);
        if (recording && service) {
            const gradio::FileValue file{recording->bytes, recording->mediaType, QString()};
            // Named: GCC 12 mishandles temporaries inside the awaited expression.
            const QString from = preferences.fromLanguage();
            const QString to = preferences.toLanguage();
            const Translation translation = co_await service->translate(file, from, to);
            if (self)
                self->showResult(translation.speech);
        }
    } catch (const TranslationCancelled&) {
        // Asked for by the user: nothing went wrong.
    } catch (const std::exception& error) {
        qCritical().noquote() << "Error occurred:" << QString::fromUtf8(error.what());
    }
    // The recording's local copy is no longer needed once the request has ended.
    platform.releaseLocator(locator);
    if (self)
        self->setLoading(false);
}

void RecordScreenState::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit visibleStateChanged();
}

void RecordScreenState::showResult(const QString& location) {
    if (m_player)
        m_player->setSource(location);
    else
        m_player = std::make_unique<TranslatedAudioPlayer>(m_platform, m_preferences, location);
    emit resultLocationChanged();
}
