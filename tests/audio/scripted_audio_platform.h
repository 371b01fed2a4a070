#pragma once

#include "audio/audio_platform.h"

#include <QStringList>
#include <optional>

// An audio platform that plays a script instead of touching sound hardware, for tests of the
// code above it. Every operation is written to log() as one line, such as "capture opened" (the
// default microphone), "capture opened mic" (a listed one), "capture opened, mic not listed",
// "recorder stopped", "player 1 source http://…", "player 1 output zarnu_headphones", "player 1
// output default".
class ScriptedAudioPlatform : public AudioPlatform {
public:
    // Set by the test to script the next operations.
    std::optional<Failure> microphoneError;
    std::optional<Failure> recorderError;
    // What each recorder delivers when it stops, in order, and the level it reports: speech
    // unless the test says otherwise.
    QList<QByteArray> recordingPieces{QByteArray("RIFF-recording")};
    double recordingLevel = 0.2;
    // Makes readLocator fail.
    std::optional<Failure> readError;
    QList<MediaDeviceInfo> devices;

    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    void write(const QString& line) { m_log.append(line); }
    // The players not yet destroyed.
    int livePlayers() const { return m_livePlayers; }
    bool hasOutputDevice(const QString& deviceId) const;
    bool hasDevice(const QString& kind, const QString& deviceId) const;
    // The microphone last opened goes away, as when it is unplugged: its capture ends.
    void loseMicrophone();
    // The device list becomes `now`, as when a device is plugged in or out, and the watcher is
    // told.
    void replugDevices(const QList<MediaDeviceInfo>& now);

    QCoro::Task<std::shared_ptr<AudioCapture>> openCapture(QString deviceId) override;
    std::unique_ptr<AudioRecorder>
    createRecorder(const std::shared_ptr<AudioCapture>& capture) override;
    QCoro::Task<AudioBlob> readLocator(const QString& locator) override;
    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override;
    void watchDevices(std::function<void()> changed) override { m_devicesChanged = changed; }
    std::unique_ptr<AudioPlayer>
    createStreamPlayer(const std::shared_ptr<AudioCapture>& capture) override;
    std::unique_ptr<AudioPlayer> createLocationPlayer(const QString& location) override;

private:
    friend class ScriptedPlayer;
    QStringList m_log;
    std::function<void()> m_devicesChanged;
    std::weak_ptr<AudioCapture> m_lastCapture;
    int m_livePlayers = 0;
    int m_playersMade = 0;
};
