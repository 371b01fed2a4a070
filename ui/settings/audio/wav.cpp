#include "wav.h"

#include <QtEndian>

namespace {
void appendU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
} // namespace

QByteArray wavFromPcm16(const QByteArray& pcm, int sampleRate, int channels) {
    const quint16 blockAlign = quint16(channels * 2);
    // An odd byte count cannot be whole samples; the trailing byte is dropped.
    const quint32 dataSize = quint32(pcm.size() - pcm.size() % blockAlign);
    QByteArray out;
    out.reserve(44 + int(dataSize));
    out.append("RIFF");
    appendU32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    appendU32(out, 16);
    appendU16(out, 1); // PCM
    appendU16(out, quint16(channels));
    appendU32(out, quint32(sampleRate));
    appendU32(out, quint32(sampleRate) * blockAlign);
    appendU16(out, blockAlign);
    appendU16(out, 16);
    out.append("data");
    appendU32(out, dataSize);
    out.append(pcm.constData(), int(dataSize));
    return out;
}
