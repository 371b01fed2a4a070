/*
 * Ties the device preferences to the platform in numbered passes. runPass() raises m_pass, tears
 * down the previous monitor and capture, then starts detached coroutines: one opens the microphone
 * and goes on to play it on the monitor device, the other refreshes the device lists. They can
 * outlive this object, so after a wait they check a QPointer before touching members; the
 * microphone path also compares its pass number with m_pass.
 */
#include "audio/routing.h"

#include "audio/audio_platform.h"
#include "background/detached_task.h"
#include "preferences/preferences.h"

#include <QDebug>
#include <QPointer>

Routing::Routing(Preferences& preferences, AudioPlatform& platform, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_platform(platform) {}

Routing::~Routing() {
    stopMonitor();
    releaseCapture();
}

void Routing::start() {
    // A second call would connect the signals again and run a pass twice for one change.
    if (m_started)
        return;
    m_started = true;
    connect(&m_preferences, &Preferences::outputDeviceChanged, this, &Routing::runPass);
    connect(&m_preferences, &Preferences::monitorDeviceChanged, this, &Routing::runPass);
    connect(&m_preferences, &Preferences::microphoneChanged, this, &Routing::runPass);
    QPointer<Routing> self(this);
    // The platform may keep this callback longer than Routing lives, hence the QPointer.
    m_platform.watchDevices([self] {
        if (self)
            startDetached(self->listDevices(), QStringLiteral("Listing the devices failed"));
    });
    runPass();
}

void Routing::runPass() {
    // From here on, microphone coroutines of earlier passes see another number and give up what
    // they opened.
    const quint64 pass = ++m_pass;
    emit passStarted();
    const QString monitorDevice = m_preferences.monitorDevice();
    const QString microphone = m_preferences.microphone();
    stopMonitor();
    releaseCapture();
    // Neither step waits for the other: the device lists come whether or not there is a
    // microphone. Without a monitor the microphone stays closed, so the system does not show it
    // in use.
    if (!monitorDevice.isEmpty())
        startDetached(openMicrophone(pass, microphone, monitorDevice),
                      QStringLiteral("Opening the microphone failed"));
    startDetached(listDevices(), QStringLiteral("Listing the devices failed"));
}

QCoro::Task<void> Routing::openMicrophone(quint64 pass, QString microphone, QString monitorDevice) {
    QPointer<Routing> self(this);
    std::shared_ptr<AudioCapture> capture;
    try {
        capture = co_await m_platform.openCapture(microphone);
    } catch (const Failure& failure) {
        qCritical().noquote() << "Error accessing microphone:" << failure.detail();
        co_return;
    }
    // Say pass 1 still waits for the microphone when a choice changes and pass 2 begins: pass 1
    // resumes with 1 against 2, closes its capture and leaves m_capture to pass 2. self is tested
    // first because m_pass is gone with the object.
    if (!self || pass != m_pass) {
        capture->release();
        co_return;
    }
    // Stored before the next wait, so that a new pass can release it while the output device is
    // being set.
    m_capture = capture;
    co_await playStreamToDevice(capture, monitorDevice);
}

QCoro::Task<void> Routing::playStreamToDevice(std::shared_ptr<AudioCapture> stream,
                                              QString deviceId) {
    QPointer<Routing> self(this);
    const quint64 pass = m_pass;
    // Held locally until it plays; an early return destroys it and leaves m_monitor untouched.
    std::unique_ptr<AudioPlayer> player;
    try {
        player = m_platform.createStreamPlayer(stream);
    } catch (const Failure& failure) {
        qCritical().noquote() << "Error accessing microphone:" << failure.detail();
        co_return;
    }
    try {
        co_await player->setOutputDevice(deviceId);
    } catch (const Failure& failure) {
        qCritical().noquote() << "Error setting the audio output device:" << failure.detail();
        co_return;
    }
    // A pass that began while the device was being set has its own monitor: this one would be
    // heard a second time.
    if (!self || pass != m_pass || !stream->isLive())
        co_return;
    player->play();
    m_monitor = std::move(player);
}

QCoro::Task<void> Routing::listDevices() {
    QPointer<Routing> self(this);
    QList<MediaDeviceInfo> found;
    try {
        found = co_await m_platform.enumerateDevices();
    } catch (const Failure&) {
        co_return; // the list keeps what it held
    }
    // No pass number is compared, as a listing does not depend on the choices.
    if (!self)
        co_return;
    QList<AudioDevice> outputs;
    QList<AudioDevice> microphones;
    for (const MediaDeviceInfo& device : found) {
        if (device.kind == QLatin1String("audiooutput"))
            outputs.append({device.deviceId, device.label});
        else if (device.kind == QLatin1String("audioinput"))
            microphones.append({device.deviceId, device.label});
    }
    m_preferences.setDevices(outputs);
    m_preferences.setMicrophones(microphones);
}

void Routing::stopMonitor() {
    if (!m_monitor)
        return;
    m_monitor->stop();
    m_monitor.reset();
}

void Routing::releaseCapture() {
    if (!m_capture)
        return;
    m_capture->release();
    m_capture.reset();
}
