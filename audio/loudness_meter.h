#pragma once

#include <QByteArray>

// Measures how loud 16-bit little-endian mono sound is: the root mean square of each whole 20 ms
// window, keeping the loudest. Sound may come in pieces of any size.
class LoudnessMeter {
public:
    explicit LoudnessMeter(int sampleRate);

    void write(const QByteArray& pcm);
    // The loudest window so far, 0 (silence) … 1 (full scale); 0 before the first whole window.
    double loudest() const { return m_loudest; }

private:
    qsizetype m_windowSamples;
    qsizetype m_samplesInWindow = 0;
    double m_sumOfSquares = 0;
    double m_loudest = 0;
    // The first byte of a sample split between pieces.
    QByteArray m_partial;
};
