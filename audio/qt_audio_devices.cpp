/*
 * Picks the Qt device for an id and fixes the format the microphone is captured and monitored in.
 * The device lists are read anew on each call, so an id is matched against what is listed at that
 * moment. With no id, the sound server's default name is looked up in the same list, and Qt's
 * default stands in when it is not there.
 */
#include "audio/qt_audio_devices.h"

#include "audio/sound_server_defaults.h"
#include "audio_format/ogg_opus.h"
#include "failure/failure.h"

#include <QMediaDevices>

namespace qtaudio {

QAudioFormat recordingFormat() {
    QAudioFormat format;
    format.setSampleRate(oggopus::SpeechEncoder::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

namespace {

// The listed device with this id, or a null one.
QAudioDevice listed(const QList<QAudioDevice>& devices, const QString& deviceId) {
    for (const QAudioDevice& device : devices) {
        if (QString::fromUtf8(device.id()) == deviceId)
            return device;
    }
    return {};
}

// The sound server's default when Qt lists it, else Qt's own pick.
QAudioDevice systemDefault(const QList<QAudioDevice>& devices, const QString& serverDefault,
                           const QAudioDevice& qtDefault) {
    const QAudioDevice device = listed(devices, serverDefault);
    return device.isNull() ? qtDefault : device;
}

} // namespace

QAudioDevice outputDevice(const QString& deviceId) {
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    // The server is asked only on this path, because the question can block for about a second.
    if (deviceId.isEmpty())
        return systemDefault(devices, soundServerDefaults().playbackDevice,
                             QMediaDevices::defaultAudioOutput());
    const QAudioDevice device = listed(devices, deviceId);
    if (device.isNull())
        throw Failure(Cause::NoDevice, QStringLiteral("No playback device \"%1\".").arg(deviceId));
    return device;
}

QAudioDevice inputDevice(const QString& deviceId, bool& fellBack) {
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    const QAudioDevice device = deviceId.isEmpty() ? QAudioDevice() : listed(devices, deviceId);
    // An id that is not listed sets this and leads to the default below; an empty id leads there
    // too but leaves it false.
    fellBack = !deviceId.isEmpty() && device.isNull();
    if (!device.isNull())
        return device;
    return systemDefault(devices, soundServerDefaults().microphone,
                         QMediaDevices::defaultAudioInput());
}

} // namespace qtaudio
