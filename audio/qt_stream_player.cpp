/*
 * Writes capture sound to an audio sink as it arrives. The sink exists only while playing: play()
 * opens it, stop() or the capture's end closes it, and choosing a device meanwhile replaces it.
 */
#include "audio/qt_stream_player.h"

#include "audio/qt_audio_devices.h"
#include "audio/qt_capture.h"

#include <QAudioSink>

QtStreamPlayer::QtStreamPlayer(std::shared_ptr<QtCapture> capture) : m_capture(std::move(capture)) {
    connect(m_capture.get(), &QtCapture::audio, this, [this](const QByteArray& pcm) {
        if (m_sinkIo)
            m_sinkIo->write(pcm);
    });
    connect(m_capture.get(), &AudioCapture::ended, this, &QtStreamPlayer::stop);
}

QtStreamPlayer::~QtStreamPlayer() {
    closeSink();
}

QCoro::Task<void> QtStreamPlayer::setOutputDevice(const QString& deviceId) {
    // An unlisted device throws before the assignment, so the one in force and its sink stay.
    m_device = qtaudio::outputDevice(deviceId);
    if (m_playing)
        openSink();
    co_return;
}

void QtStreamPlayer::play() {
    if (m_playing || !m_capture->isLive())
        return;
    m_playing = true;
    openSink();
}

void QtStreamPlayer::stop() {
    m_playing = false;
    closeSink();
}

void QtStreamPlayer::openSink() {
    closeSink();
    // Without a chosen device the default is looked up at each opening.
    const QAudioDevice device = m_device.isNull() ? qtaudio::outputDevice(QString()) : m_device;
    const QAudioFormat format = qtaudio::recordingFormat();
    m_sink = new QAudioSink(device, format, this);
    // 200000 microseconds of 16 kHz mono 16-bit sound is 6400 bytes.
    m_sink->setBufferSize(format.bytesForDuration(200000));
    m_sinkIo = m_sink->start();
}

void QtStreamPlayer::closeSink() {
    // Cleared first, because the object it points to belongs to the sink and goes with it.
    m_sinkIo = nullptr;
    if (!m_sink)
        return;
    m_sink->stop();
    delete m_sink;
    m_sink = nullptr;
}
