#pragma once

#include "failure/failure.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Recorded or fetched sound with the media type it is labelled with.
struct AudioBlob {
    QByteArray bytes;
    QString mediaType;
};

// One entry of the platform's device list. kind is "audioinput" or "audiooutput".
struct MediaDeviceInfo {
    QString kind;
    QString deviceId;
    QString label;
};

// A live stream from a microphone. It stays open until release(); recorders and stream players
// built on it end when it does.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    virtual void release() = 0;
    virtual bool isLive() const = 0;
    // True when the microphone asked for was not listed and this is the system default instead.
    bool fellBack() const { return m_fellBack; }

signals:
    void ended();

protected:
    explicit AudioCapture(bool fellBack) : m_fellBack(fellBack) {}

private:
    bool m_fellBack;
};

// Records a capture. All data arrives after stop(): one or more pieces (possibly empty) through
// dataAvailable, then one stopped notice, each delivered later on the event loop.
class AudioRecorder : public QObject {
    Q_OBJECT
public:
    // The level below which a recording holds no speech: -40 dBFS. Speech at a normal distance
    // from the microphone peaks at -25 to -6 dBFS, flite speech near -12 dBFS; a silent
    // microphone gives 0 and the hiss of a quiet one stays under -50 dBFS.
    static constexpr double speechLevel = 0.01;
    // What every recorder makes: Ogg Opus. Servers may choose their decoder by the label or by
    // the file name's ending, so both say so.
    static constexpr const char* mediaType = "audio/ogg";
    static constexpr const char* fileName = "recording.ogg";

    virtual void start() = 0;
    virtual void stop() = 0;
    // How loud the recording was: the root mean square of its loudest 20 ms, 0 (silence) … 1
    // (full scale). Final once the stopped notice has come.
    virtual double level() const = 0;

signals:
    void dataAvailable(const QByteArray& piece);
    void stopped();
};

// Plays a live stream or a location. Not playing until play(); silent once stopped or destroyed.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // Drops what was playing and starts loading the new location from its start.
    virtual void setSource(const QString& location) = 0;
    // Sends the sound to the device from now on, or to the default playback device for an empty
    // id; throws a Failure (NoDevice) when the device is not listed. The device in force stays when
    // it fails.
    virtual QCoro::Task<void> setOutputDevice(const QString& deviceId) = 0;
    // Plays as soon as enough has loaded, on the device set or else the default playback device;
    // after a stop or the end of a location, from its start again.
    virtual void play() = 0;
    virtual void stop() = 0;
};

// The sound operations the program asks of the platform: microphone capture and recording,
// in-memory recordings named by local locators, the device list and players.
class AudioPlatform : public QObject {
    Q_OBJECT

public:
    ~AudioPlatform() override = default;

    // Opens the listed microphone with this id, or the system's default one (as it is at this
    // moment) for an empty id or one that is not listed; the capture then says it fell back.
    // Throws a Failure when there is no microphone (NoDevice) or it cannot be opened.
    virtual QCoro::Task<std::shared_ptr<AudioCapture>> openCapture(QString deviceId) = 0;
    // Throws a DeviceFailed Failure when the capture cannot be recorded.
    virtual std::unique_ptr<AudioRecorder>
    createRecorder(const std::shared_ptr<AudioCapture>& capture) = 0;

    // The pieces' bytes in order, carrying the label.
    static AudioBlob join(const QList<QByteArray>& pieces, const QString& mediaType);
    // A text naming the recording inside the program, until releaseLocator().
    QString makeLocator(const AudioBlob& blob);
    // Throws an Unusable Failure for a locator this platform does not hold (never made or
    // released).
    virtual QCoro::Task<AudioBlob> readLocator(const QString& locator);
    void releaseLocator(const QString& locator);
    int heldLocators() const { return int(m_locators.size()); }

    virtual QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() = 0;
    // From now on, `changed` runs on the event loop whenever a playback device or microphone is
    // plugged in or out (replacing any earlier one). A platform that is not told never runs it.
    virtual void watchDevices(std::function<void()> changed) = 0;

    // Throws a DeviceFailed Failure when the capture is not live.
    virtual std::unique_ptr<AudioPlayer>
    createStreamPlayer(const std::shared_ptr<AudioCapture>& capture) = 0;
    virtual std::unique_ptr<AudioPlayer> createLocationPlayer(const QString& location) = 0;

private:
    QHash<QString, AudioBlob> m_locators;
};
