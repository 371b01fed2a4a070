/*
 * Opens the microphone in the constructor and passes its sound on through audio(). m_io doubles as
 * the live mark: release() clears it, after which flush() and release() do nothing.
 */
#include "audio/qt_capture.h"

#include "audio/qt_audio_devices.h"

#include <QAudioSource>

QtCapture::QtCapture(const QAudioDevice& device, bool fellBack) : AudioCapture(fellBack) {
    if (device.isNull())
        throw Failure(Cause::NoDevice, QStringLiteral("No microphone."));
    m_source = new QAudioSource(device, qtaudio::recordingFormat(), this);
    // A tenth of a second keeps the microphone monitor close to live.
    m_source->setBufferSize(qtaudio::recordingFormat().bytesForDuration(100000));
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        m_io = nullptr;
        throw Failure(Cause::DeviceFailed, QStringLiteral("The microphone could not be opened."));
    }
    connect(m_io, &QIODevice::readyRead, this, &QtCapture::flush);
    // A source that stops with an error ends the capture like a release; a plain stop carries no
    // error and is passed over.
    connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError)
            release();
    });
}

QtCapture::~QtCapture() {
    if (m_io)
        m_source->stop();
}

void QtCapture::flush() {
    if (!m_io)
        return;
    const QByteArray pcm = m_io->readAll();
    if (!pcm.isEmpty())
        emit audio(pcm);
}

void QtCapture::release() {
    if (!m_io)
        return;
    // Reads the last sound while m_io is still set. Clearing it before stop() makes a release()
    // reached again from the state change return at once.
    flush();
    m_io = nullptr;
    m_source->stop();
    emit ended();
}
