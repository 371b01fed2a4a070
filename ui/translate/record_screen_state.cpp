#include "record_screen_state.h"

#include "audio/audio_platform.h"
#include "detached_task.h"
#include "file_value.h"
#include "preferences/preferences.h"
#include "translated_audio_player.h"

#include <QDebug>
#include <QJsonArray>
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

// The location of the translated speech: the first output's "data".
QString firstOutputLocation(const QJsonObject& result) {
    const QJsonArray outputs = result.value(QLatin1String("data")).toArray();
    const QJsonValue location =
        outputs.isEmpty() ? QJsonValue() : outputs.first().toObject().value(QLatin1String("data"));
    if (!location.isString() || location.toString().isEmpty())
        throw std::runtime_error("Invalid response from Gradio.");
    return location.toString();
}

} // namespace

RecordScreenState::RecordScreenState(QObject* parent)
    : RecordScreenState(AudioPlatform::current(), *Preferences::instance(), spaceTranslation(),
                        parent) {}

RecordScreenState::RecordScreenState(AudioPlatform& platform, Preferences& preferences,
                                     TranslationRequest request, QObject* parent)
    : QObject(parent), m_platform(platform), m_preferences(preferences),
      m_request(std::move(request)) {}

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
        startDetached(startRecording(), QStringLiteral("Starting a recording failed"));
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
    startDetached(translate(m_platform.makeLocator(recording)),
                  QStringLiteral("Translating a recording failed"));
}

QCoro::Task<void> RecordScreenState::translate(QString locator) {
    // The request outlives the screen if need be; only its result needs the screen.
    QPointer<RecordScreenState> self(this);
    AudioPlatform& platform = m_platform;
    Preferences& preferences = m_preferences;
    const TranslationRequest request = m_request;
    setLoading(true);
    try {
        if (locator.isEmpty())
            throw std::runtime_error("Invalid audio URL.");
        const std::optional<AudioBlob> recording = co_await readBack(platform, locator);
        if (recording) {
            const QVariant file =
                QVariant::fromValue(gradio::FileValue{recording->bytes, recording->mediaType, {}});
            const QVariantList inputs{QStringLiteral("S2ST (Speech to Speech translation)"),
                                      QStringLiteral("file"),
                                      file,
                                      file,
                                      QStringLiteral("Howdy!"),
                                      preferences.fromLanguage(),
                                      preferences.toLanguage()};
            const QJsonObject result = co_await request(inputs);
            const QString location = firstOutputLocation(result);
            if (self)
                self->showResult(location);
        }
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
