/*
 * Stands in for real audio by keeping fake captures, recorders and players whose steps end up as
 * lines in one shared log, in the order they happen. The platform hands out these objects and each
 * keeps a plain reference back to it, so it must outlive them: captures and players write to it
 * even from their destructors. A capture that ends stops the recorder made from it, and the
 * recorder then delivers its scripted pieces from the event loop. The errors and device list a
 * test sets are consulted at each call and stay in force until the test changes them.
 */
#include "tests/audio/scripted_audio_platform.h"

#include <QTimer>

class ScriptedCapture : public AudioCapture {
public:
    ScriptedCapture(ScriptedAudioPlatform& platform, bool fellBack)
        : AudioCapture(fellBack), m_platform(platform) {}
    ~ScriptedCapture() override { release(); }

    // The flag is cleared before the signal goes out, so a release made again from a slot, or
    // later by the destructor, finds it false and does nothing. However often it is called, the
    // log gets one line and listeners get one notice.
    void release() override {
        if (!m_live)
            return;
        m_live = false;
        m_platform.write(QStringLiteral("capture released"));
        emit ended();
    }
    bool isLive() const override { return m_live; }

private:
    ScriptedAudioPlatform& m_platform;
    bool m_live = true;
};

class ScriptedRecorder : public AudioRecorder {
public:
    // Like a real recorder, it ends when its capture does.
    ScriptedRecorder(ScriptedAudioPlatform& platform, const std::shared_ptr<AudioCapture>& capture,
                     QList<QByteArray> pieces, double level)
        : m_platform(platform), m_pieces(std::move(pieces)), m_level(level) {
        // Only the signal is connected and the pointer is not kept, so a recorder does not hold
        // its capture open. Dropping the last reference elsewhere destroys the capture, whose
        // destructor releases it and so stops the recorder.
        connect(capture.get(), &AudioCapture::ended, this, &ScriptedRecorder::stop);
    }

    void start() override {
        m_recording = true;
        m_platform.write(QStringLiteral("recorder started"));
    }
    void stop() override {
        // A capture released after an explicit stop calls this again; without the check the pieces
        // would be delivered twice.
        if (!m_recording)
            return;
        m_recording = false;
        m_platform.write(QStringLiteral("recorder stopped"));
        // Delivery waits for the next turn of the event loop, so a caller can still act after
        // stop() returns and before data arrives. All pieces precede stopped(). With this object
        // as context, a recorder destroyed before then delivers nothing.
        QTimer::singleShot(0, this, [this] {
            for (const QByteArray& piece : m_pieces)
                emit dataAvailable(piece);
            emit stopped();
        });
    }
    double level() const override { return m_level; }

private:
    ScriptedAudioPlatform& m_platform;
    QList<QByteArray> m_pieces;
    double m_level;
    bool m_recording = false;
};

class ScriptedPlayer : public AudioPlayer {
public:
    // Numbers start at 1 and are not reused after a player is destroyed, so a name in the log
    // means one player for the platform's whole life.
    ScriptedPlayer(ScriptedAudioPlatform& platform, const QString& what)
        : m_platform(platform), m_name(QStringLiteral("player %1").arg(++platform.m_playersMade)) {
        ++m_platform.m_livePlayers;
        m_platform.write(m_name + QStringLiteral(" created ") + what);
    }
    ~ScriptedPlayer() override {
        --m_platform.m_livePlayers;
        m_platform.write(m_name + QStringLiteral(" discarded"));
    }

    void setSource(const QString& location) override {
        m_platform.write(m_name + QStringLiteral(" source ") + location);
    }
    QCoro::Task<void> setOutputDevice(const QString& deviceId) override {
        if (deviceId.isEmpty()) {
            m_platform.write(m_name + QStringLiteral(" output default"));
            co_return;
        }
        if (!m_platform.hasOutputDevice(deviceId)) {
            m_platform.write(m_name + QStringLiteral(" output refused ") + deviceId);
            // Thrown inside a coroutine, so the failure is kept in the task and reaches the caller
            // when it awaits, not at the call itself.
            throw Failure(Cause::NoDevice,
                          QStringLiteral("No playback device \"%1\".").arg(deviceId));
        }
        m_platform.write(m_name + QStringLiteral(" output ") + deviceId);
        co_return;
    }
    void play() override { m_platform.write(m_name + QStringLiteral(" play")); }
    void stop() override { m_platform.write(m_name + QStringLiteral(" stop")); }

private:
    ScriptedAudioPlatform& m_platform;
    QString m_name;
};

void ScriptedAudioPlatform::replugDevices(const QList<MediaDeviceInfo>& now) {
    // The list is replaced before the watcher runs, so a watcher that asks for the devices at once
    // gets the new ones.
    devices = now;
    if (m_devicesChanged)
        m_devicesChanged();
}

void ScriptedAudioPlatform::loseMicrophone() {
    // The platform holds its last capture weakly; if nobody else kept it, there is nothing to lose
    // and this does nothing.
    if (const auto capture = m_lastCapture.lock())
        capture->release();
}

bool ScriptedAudioPlatform::hasOutputDevice(const QString& deviceId) const {
    return hasDevice(QStringLiteral("audiooutput"), deviceId);
}

bool ScriptedAudioPlatform::hasDevice(const QString& kind, const QString& deviceId) const {
    for (const MediaDeviceInfo& device : devices) {
        // Both parts must match: an id listed only as an audioinput is refused as an output.
        if (device.kind == kind && device.deviceId == deviceId)
            return true;
    }
    return false;
}

QCoro::Task<std::shared_ptr<AudioCapture>> ScriptedAudioPlatform::openCapture(QString deviceId) {
    if (microphoneError) {
        write(QStringLiteral("capture refused"));
        throw *microphoneError;
    }
    // An unlisted id still opens a capture, only marked as fallen back. An empty id asks for the
    // default and so does not count as a fallback.
    const bool fellBack = !deviceId.isEmpty() && !hasDevice(QStringLiteral("audioinput"), deviceId);
    if (deviceId.isEmpty())
        write(QStringLiteral("capture opened"));
    else if (fellBack)
        write(QStringLiteral("capture opened, %1 not listed").arg(deviceId));
    else
        write(QStringLiteral("capture opened ") + deviceId);
    auto capture = std::make_shared<ScriptedCapture>(*this, fellBack);
    m_lastCapture = capture;
    co_return capture;
}

std::unique_ptr<AudioRecorder>
ScriptedAudioPlatform::createRecorder(const std::shared_ptr<AudioCapture>& capture) {
    if (recorderError || !capture || !capture->isLive()) {
        write(QStringLiteral("recorder refused"));
        // The scripted error wins over the state of the capture; DeviceFailed is used only when no
        // error is scripted and the capture is null or has ended.
        throw recorderError.value_or(Failure(Cause::DeviceFailed, QStringLiteral("Not live.")));
    }
    // The pieces and level are copied here, so changing them on the platform affects later
    // recorders but not this one.
    return std::make_unique<ScriptedRecorder>(*this, capture, recordingPieces, recordingLevel);
}

QCoro::Task<AudioBlob> ScriptedAudioPlatform::readLocator(const QString& locator) {
    write(QStringLiteral("read ") + locator);
    if (readError)
        throw *readError;
    co_return co_await AudioPlatform::readLocator(locator);
}

QCoro::Task<QList<MediaDeviceInfo>> ScriptedAudioPlatform::enumerateDevices() {
    write(QStringLiteral("devices listed"));
    // A copy: QCoro moves what co_return names, and the list must stay for the next call.
    co_return QList<MediaDeviceInfo>(devices);
}

std::unique_ptr<AudioPlayer>
ScriptedAudioPlatform::createStreamPlayer(const std::shared_ptr<AudioCapture>& capture) {
    // Unlike a refused recorder, this refusal leaves no line in the log.
    if (!capture || !capture->isLive())
        throw Failure(Cause::DeviceFailed, QStringLiteral("Not live."));
    return std::make_unique<ScriptedPlayer>(*this, QStringLiteral("for the microphone"));
}

std::unique_ptr<AudioPlayer> ScriptedAudioPlatform::createLocationPlayer(const QString& location) {
    return std::make_unique<ScriptedPlayer>(*this, location);
}
