/*
 * Feeds capture sound to the encoder and the loudness meter between start() and stop(). The
 * encoder's existence marks a running recording, so sound outside one is dropped and a repeated
 * start or stop does nothing.
 */
#include "audio/qt_recorder.h"

#include "audio/qt_capture.h"
#include "audio_format/ogg_opus.h"

#include <QTimer>

QtRecorder::QtRecorder(std::shared_ptr<QtCapture> capture)
    : m_capture(std::move(capture)), m_meter(oggopus::SpeechEncoder::sampleRate) {
    connect(m_capture.get(), &QtCapture::audio, this, [this](const QByteArray& pcm) {
        if (!m_encoder)
            return;
        m_encoder->write(pcm);
        m_meter.write(pcm);
    });
    // A microphone that closes ends the recording, as a stop would.
    connect(m_capture.get(), &AudioCapture::ended, this, &QtRecorder::stop);
}

QtRecorder::~QtRecorder() = default;

void QtRecorder::start() {
    if (m_encoder || !m_capture->isLive())
        return;
    m_encoder = std::make_unique<oggopus::SpeechEncoder>();
    m_meter = LoudnessMeter(oggopus::SpeechEncoder::sampleRate);
}

void QtRecorder::stop() {
    if (!m_encoder)
        return;
    // The encoder must still exist here, since flush() sends the last waiting sound through the
    // audio handler above.
    m_capture->flush();
    const QByteArray piece = m_encoder->finish();
    m_encoder.reset();
    // Tied to this recorder: if it is destroyed first, nothing is sent.
    QTimer::singleShot(0, this, [this, piece] {
        emit dataAvailable(piece);
        emit stopped();
    });
}
