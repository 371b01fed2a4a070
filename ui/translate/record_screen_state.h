#pragma once

#include "translation_request.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

class AudioPlatform;
class AudioRecorder;
class Preferences;
class TranslatedAudioPlayer;

// The record-and-translate screen's logic: a press starts a recording from the default
// microphone, the next one stops it; the recording is then sent to the Space and the translated
// speech handed to the player. Failures go to the log; the button just returns to idle.
// Created with the screen and dropped with it: a recording still running is never sent, and a
// request still running finishes without playing its result.
class RecordScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY visibleStateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY visibleStateChanged)
    // "loading", "recording" or "idle", the loading flag first.
    Q_PROPERTY(QString visibleState READ visibleState NOTIFY visibleStateChanged)
    // The button's colour name: "loading", "recording" or "primary".
    Q_PROPERTY(QString colourName READ colourName NOTIFY visibleStateChanged)
    Q_PROPERTY(QString tooltipText READ tooltipText NOTIFY visibleStateChanged)
    Q_PROPERTY(QString resultLocation READ resultLocation NOTIFY resultLocationChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY resultLocationChanged)

public:
    // The program's audio platform, preferences and Space.
    explicit RecordScreenState(QObject* parent = nullptr);
    RecordScreenState(AudioPlatform& platform, Preferences& preferences, TranslationRequest request,
                      QObject* parent = nullptr);
    ~RecordScreenState() override;

    bool recording() const { return m_recording; }
    bool loading() const { return m_loading; }
    QString visibleState() const;
    QString colourName() const;
    QString tooltipText() const;
    const QString& resultLocation() const { return m_resultLocation; }
    bool hasPlayer() const { return m_player != nullptr; }
    TranslatedAudioPlayer* player() const { return m_player.get(); }

    // A press on the record button: stops the recording under way, or starts one. Ignored while
    // loading and while the microphone is being opened.
    Q_INVOKABLE void press();

signals:
    void visibleStateChanged();
    void resultLocationChanged();

private:
    QCoro::Task<void> startRecording();
    void stopRecording();
    void recorderStopped(AudioRecorder* recorder, const QList<QByteArray>& pieces);
    QCoro::Task<void> translate(QString locator);
    void setRecording(bool recording);
    void setLoading(bool loading);
    void showResult(const QString& location);

    AudioPlatform& m_platform;
    Preferences& m_preferences;
    TranslationRequest m_request;
    bool m_recording = false;
    bool m_loading = false;
    bool m_opening = false;
    QString m_resultLocation;
    AudioRecorder* m_activeRecorder = nullptr;
    // Recorders that have not delivered their stop notice yet.
    std::vector<std::unique_ptr<AudioRecorder>> m_recorders;
    std::unique_ptr<TranslatedAudioPlayer> m_player;
};
