#include "wav_fixture.h"

#include <QtEndian>

namespace {

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray makeWav(int rate, int channels, int frames,
                   const std::function<qint16(int, int)>& sample) {
    QByteArray out = "RIFF";
    put32(out, 36 + frames * channels * 2);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, quint16(channels));
    put32(out, quint32(rate));
    put32(out, quint32(rate * channels * 2));
    put16(out, quint16(channels * 2));
    put16(out, 16);
    out.append("data");
    put32(out, frames * channels * 2);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            put16(out, quint16(sample(f, c)));
    return out;
}

WavContent readWav(const QByteArray& file) {
    WavContent content;
    if (!file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return content;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const char* body = file.constData() + at + 8;
        if (id == "fmt ") {
            content.format = qFromLittleEndian<quint16>(body);
            content.channels = qFromLittleEndian<quint16>(body + 2);
            content.rate = int(qFromLittleEndian<quint32>(body + 4));
            content.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data" && content.channels > 0) {
            for (quint32 i = 0; i + 2 <= size; i += 2 * content.channels)
                content.samples.append(qint16(qFromLittleEndian<quint16>(body + i)));
        }
        at += 8 + size + (size & 1);
    }
    return content;
}
