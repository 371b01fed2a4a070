#include "qt_recorder.h"

#include "qt_audio_devices.h"
#include "qt_capture.h"
#include "wav.h"

#include <QTimer>

QtRecorder::QtRecorder(std::shared_ptr<QtCapture> capture) : m_capture(std::move(capture)) {
    connect(m_capture.get(), &QtCapture::audio, this, [this](const QByteArray& pcm) {
        if (m_recording)
            m_pcm += pcm;
    });
    // A microphone that closes ends the recording, as a stop would.
    connect(m_capture.get(), &AudioCapture::ended, this, &QtRecorder::stop);
}

void QtRecorder::start() {
    if (m_recording || !m_capture->isLive())
        return;
    m_pcm.clear();
    m_recording = true;
}

void QtRecorder::stop() {
    if (!m_recording)
        return;
    m_capture->flush();
    m_recording = false;
    const QAudioFormat format = qtaudio::recordingFormat();
    const QByteArray piece = m_pcm.isEmpty()
                                 ? QByteArray()
                                 : wavFromPcm16(m_pcm, format.sampleRate(), format.channelCount());
    m_pcm.clear();
    QTimer::singleShot(0, this, [this, piece] {
        emit dataAvailable(piece);
        emit stopped();
    });
}
