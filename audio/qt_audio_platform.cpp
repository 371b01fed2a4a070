/*
 * Hands out captures, recorders and players built on Qt Multimedia and tells when the device lists
 * change. A capture from openCapture() goes back into createRecorder() or createStreamPlayer(),
 * which accept only a live QtCapture. Watching compares each new listing with the last one kept,
 * so Qt's signals and the timer share one check.
 */
#include "audio/qt_audio_platform.h"

#include "audio/qt_audio_devices.h"
#include "audio/qt_capture.h"
#include "audio/qt_location_player.h"
#include "audio/qt_recorder.h"
#include "audio/qt_stream_player.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace {
// Every device as its kind, id and name, to tell one listing from another.
QStringList listedDevices() {
    // The prefix keeps an input and an output with the same id and name apart. Order counts as
    // well: the same devices in another order make a different list.
    QStringList listed;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        listed << QStringLiteral("in\t") + QString::fromUtf8(device.id()) + u'\t' +
                      device.description();
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        listed << QStringLiteral("out\t") + QString::fromUtf8(device.id()) + u'\t' +
                      device.description();
    return listed;
}

// The cast gives null for a null capture or one of another class, so both fail here like a closed
// one, before a recorder or player is built.
std::shared_ptr<QtCapture> qtCapture(const std::shared_ptr<AudioCapture>& capture) {
    auto qt = std::dynamic_pointer_cast<QtCapture>(capture);
    if (!qt || !qt->isLive())
        throw Failure(Cause::DeviceFailed,
                      QStringLiteral("The capture is not a live microphone stream."));
    return qt;
}
} // namespace

QCoro::Task<std::shared_ptr<AudioCapture>> QtAudioPlatform::openCapture(QString deviceId) {
    bool fellBack = false;
    const QAudioDevice device = qtaudio::inputDevice(deviceId, fellBack);
    co_return std::make_shared<QtCapture>(device, fellBack);
}

std::unique_ptr<AudioRecorder>
QtAudioPlatform::createRecorder(const std::shared_ptr<AudioCapture>& capture) {
    return std::make_unique<QtRecorder>(qtCapture(capture));
}

QCoro::Task<QList<MediaDeviceInfo>> QtAudioPlatform::enumerateDevices() {
    QList<MediaDeviceInfo> devices;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        devices.append(
            {QStringLiteral("audioinput"), QString::fromUtf8(device.id()), device.description()});
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        devices.append(
            {QStringLiteral("audiooutput"), QString::fromUtf8(device.id()), device.description()});
    co_return devices;
}

void QtAudioPlatform::watchDevices(std::function<void()> changed) {
    // Replacing the old object also drops the connections that had it as context, the timer's
    // included, so an earlier callback no longer runs.
    m_notices = std::make_unique<QMediaDevices>();
    // The starting list: devices already present are not reported as a change.
    m_listed = listedDevices();
    // One change is told once, whether the notice or the look at the lists sees it first.
    auto check = [this, changed] {
        QStringList listed = listedDevices();
        if (listed == m_listed)
            return;
        // Stored before the callback, so a check made while it runs compares with the new list.
        m_listed = std::move(listed);
        changed();
    };
    QObject::connect(m_notices.get(), &QMediaDevices::audioInputsChanged, m_notices.get(), check);
    QObject::connect(m_notices.get(), &QMediaDevices::audioOutputsChanged, m_notices.get(), check);
    m_listCheck.setInterval(1000);
    QObject::connect(&m_listCheck, &QTimer::timeout, m_notices.get(), check);
    m_listCheck.start();
}

std::unique_ptr<AudioPlayer>
QtAudioPlatform::createStreamPlayer(const std::shared_ptr<AudioCapture>& capture) {
    return std::make_unique<QtStreamPlayer>(qtCapture(capture));
}

std::unique_ptr<AudioPlayer> QtAudioPlatform::createLocationPlayer(const QString& location) {
    return std::make_unique<QtLocationPlayer>(location);
}
