#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

class AudioCapture;
class AudioPlatform;
class AudioPlayer;
class Preferences;

// Keeps the audio side of the preferences in step with the machine. Each pass, when a monitor
// device is chosen, opens the chosen microphone and plays it there (the microphone stays closed
// otherwise), and lists the playback devices into Preferences::devices and the microphones into
// Preferences::microphones. It never makes a choice itself: with none made, the system's defaults
// serve. Passes run once at start and again whenever a device choice changes; a pass never waits
// for an earlier one, and results of an older pass's capture are dropped. Devices plugged in or
// out are listed again at once.
class Routing : public QObject {
    Q_OBJECT

public:
    Routing(Preferences& preferences, AudioPlatform& platform, QObject* parent = nullptr);
    ~Routing() override;

    // Runs the first pass now and one more on every later change of a device choice, and
    // lists the devices again whenever the platform says they changed.
    void start();
    // One routing pass.
    void runPass();
    // Plays a live stream on a playback device as the microphone monitor, replacing none: the
    // caller has stopped the previous monitor. Failures go to the diagnostic console.
    QCoro::Task<void> playStreamToDevice(std::shared_ptr<AudioCapture> stream, QString deviceId);

    bool isMonitoring() const { return m_monitor != nullptr; }
    bool hasCapture() const { return m_capture != nullptr; }

signals:
    void passStarted();

private:
    void stopMonitor();
    void releaseCapture();
    QCoro::Task<void> openMicrophone(quint64 pass, QString microphone, QString monitorDevice);
    QCoro::Task<void> listDevices();

    Preferences& m_preferences;
    AudioPlatform& m_platform;
    bool m_started = false;
    quint64 m_pass = 0;
    std::shared_ptr<AudioCapture> m_capture;
    std::unique_ptr<AudioPlayer> m_monitor;
};
