#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <vector>

class AudioPlatform;
class AudioRecorder;
class Preferences;
class TranslatedAudioPlayer;
class TranslationService;
struct Translation;

// The record-and-translate screen's logic: a press starts a recording from the chosen
// microphone, the next one stops it (or it stops by itself at the limit); a recording that holds
// speech is then handed to the translation service and the translated speech to the player. The
// status line says what is happening: the recording's time, the translation's progress, and why
// it failed; failures also go to the log. Created with the screen and dropped with it: a
// recording still running is never sent, and a request still running finishes without playing
// its result.
class RecordScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY visibleStateChanged)
    // "loading", "recording" or "idle", the loading flag first.
    Q_PROPERTY(QString visibleState READ visibleState NOTIFY visibleStateChanged)
    // The button's colour name: "loading", "recording" or "primary".
    Q_PROPERTY(QString colourName READ colourName NOTIFY visibleStateChanged)
    Q_PROPERTY(QString tooltipText READ tooltipText NOTIFY visibleStateChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY resultLocationChanged)
    // The status line's words: the recording's time, the translation's progress or why the last
    // one failed; empty when there is nothing to say.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // The languages the next translation goes between, as "English → Spanish".
    Q_PROPERTY(QString languagePair READ languagePair NOTIFY languagePairChanged)
    // The text of the last translation, when the service gave one.
    Q_PROPERTY(QString translatedText READ translatedText NOTIFY resultLocationChanged)
    // What the service heard in the last translated recording, when it said; cleared with the
    // result.
    Q_PROPERTY(QString recognisedText READ recognisedText NOTIFY resultLocationChanged)

public:
    // Made by QML: on the audio platform, preferences and translation service the program handed
    // to the engine.
    explicit RecordScreenState(QObject* parent = nullptr);
    RecordScreenState(AudioPlatform& platform, Preferences& preferences,
                      TranslationService& service, QObject* parent = nullptr);
    ~RecordScreenState() override;

    void classBegin() override;
    void componentComplete() override {}

    bool recording() const { return m_activeRecorder != nullptr; }
    bool loading() const { return m_loading; }
    QString visibleState() const;
    QString colourName() const;
    QString tooltipText() const;
    // Where the last translated speech came from; empty before the first.
    QString resultLocation() const;
    bool hasPlayer() const { return m_player != nullptr; }
    QString statusText() const;
    QString translatedText() const { return m_translatedText; }
    QString recognisedText() const { return m_recognisedText; }
    QString languagePair() const;

    // How long a second of the recording's clock lasts: tests shorten it.
    void setSecondLength(std::chrono::milliseconds length) { m_clock.setInterval(length); }

    // A press on the record button: stops the recording under way, or starts one. Ignored while
    // loading and while the microphone is being opened.
    Q_INVOKABLE void press();
    // Ends the translation under way; the button returns to idle.
    Q_INVOKABLE void cancel();
    // Plays the last translated speech again from its start.
    Q_INVOKABLE void replay();

signals:
    void visibleStateChanged();
    void resultLocationChanged();
    void statusChanged();
    void languagePairChanged();

private:
    void use(AudioPlatform& platform, Preferences& preferences, TranslationService& service);
    QCoro::Task<void> startRecording();
    void stopRecording();
    void tick();
    void showFailure(const QString& sentence);
    void recorderStopped(AudioRecorder* recorder, const QList<QByteArray>& pieces);
    QCoro::Task<void> translate(QString locator);
    void setLoading(bool loading);
    void showResult(const Translation& translation);
    // Takes the last result off the screen: its text, and its player with the replay button.
    void dropResult();

    AudioPlatform* m_platform = nullptr;
    Preferences* m_preferences = nullptr;
    TranslationService* m_service = nullptr;
    bool m_loading = false;
    bool m_opening = false;
    bool m_cancelRequested = false;
    // Seconds recorded so far, counted by the clock while recording.
    int m_elapsed = 0;
    QTimer m_clock;
    // Why the last recording or translation failed, or that it was cancelled, until the next
    // press.
    QString m_failure;
    QString m_translatedText;
    QString m_recognisedText;
    // The recorder of the recording under way, until it is asked to stop or stops by itself.
    AudioRecorder* m_activeRecorder = nullptr;
    // Recorders that have not delivered their stop notice yet.
    std::vector<std::unique_ptr<AudioRecorder>> m_recorders;
    std::unique_ptr<TranslatedAudioPlayer> m_player;
};
