#include "qt_audio_devices.h"

#include "audio_error.h"
#include "ogg_opus.h"

#include <QMediaDevices>

namespace qtaudio {

QAudioFormat recordingFormat() {
    QAudioFormat format;
    format.setSampleRate(oggopus::SpeechEncoder::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QAudioDevice outputDevice(const QString& deviceId) {
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
        if (QString::fromUtf8(device.id()) == deviceId)
            return device;
    }
    throw AudioError(QStringLiteral("NotFoundError"),
                     QStringLiteral("No playback device \"%1\".").arg(deviceId));
}

} // namespace qtaudio
