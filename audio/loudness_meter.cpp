/*
 * Cuts the samples into fixed windows, which may span several writes, and keeps the highest root
 * mean square.
 */
#include "audio/loudness_meter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

// 16000 Hz gives 320 samples; at least 1 keeps write() from dividing by zero.
LoudnessMeter::LoudnessMeter(int sampleRate) : m_windowSamples(std::max(1, sampleRate / 50)) {}

void LoudnessMeter::write(const QByteArray& pcm) {
    const QByteArray bytes = m_partial.isEmpty() ? pcm : m_partial + pcm;
    // Rounds down to whole samples: of 5 bytes, 4 are measured and 1 waits for the next write.
    const qsizetype whole = bytes.size() / 2 * 2;
    m_partial = bytes.mid(whole);
    for (qsizetype i = 0; i < whole; i += 2) {
        const double sample = qFromLittleEndian<qint16>(bytes.constData() + i) / 32768.0;
        m_sumOfSquares += sample * sample;
        if (++m_samplesInWindow < m_windowSamples)
            continue;
        m_loudest = std::max(m_loudest, std::sqrt(m_sumOfSquares / double(m_windowSamples)));
        m_samplesInWindow = 0;
        m_sumOfSquares = 0;
    }
}
