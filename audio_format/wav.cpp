/*
 * Turns WAV bytes into samples and back. Decoding walks the chunks after the 12-byte header,
 * passes over those it doesn't know, keeps the layout from the format chunk and returns at the
 * first data chunk, so nothing behind that is read. Encoding writes a 44-byte header and then the
 * samples. Both go through the little-endian helpers, so the host's byte order doesn't matter.
 */
#include "audio_format/wav.h"

#include "failure/failure.h"

#include <QtEndian>

namespace wav {
namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatExtensible = 0xFFFE;

quint16 u16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

[[noreturn]] void fail(const QString& why) {
    throw Failure(Cause::Unusable, why);
}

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

Pcm16 decode(const QByteArray& file) {
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        fail(QStringLiteral("The audio is not a WAV file."));

    std::optional<Pcm16> format;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype declared = u32(file, at + 4);
        const qsizetype body = at + 8;
        // Recorders that stream often leave the size of the data chunk unset (0 or 0xFFFFFFFF):
        // such a chunk runs to the end of the file.
        const qsizetype available = file.size() - body;
        const bool unset = id == "data" && declared == 0;
        const qsizetype size = (unset || declared > available) ? available : declared;
        if (id == "fmt ") {
            // The size is already cut to what the file holds, so this check also keeps the fixed
            // reads below, up to body + 15, inside it.
            if (size < 16)
                fail(QStringLiteral("The WAV format chunk is too short."));
            quint16 tag = u16(file, body);
            if (tag == formatExtensible && size >= 26)
                tag = u16(file, body + 24); // first two bytes of the sub-format GUID
            const int channels = u16(file, body + 2);
            const int rate = int(u32(file, body + 4));
            const int bits = u16(file, body + 14);
            if (tag != formatPcm || bits != 16)
                fail(QStringLiteral("Only 16-bit PCM WAV audio is supported."));
            if (channels < 1 || rate < 1)
                fail(QStringLiteral("The WAV format chunk is invalid."));
            format = Pcm16{rate, channels, {}};
        } else if (id == "data") {
            if (!format)
                fail(QStringLiteral("The WAV data comes before its format."));
            // Only whole frames count: 7 bytes of stereo give 7 / 4 = 1 frame, so 2 samples, and
            // the last 3 bytes are dropped.
            const qsizetype frames = size / (2 * format->channels);
            format->samples.resize(frames * format->channels);
            for (qsizetype i = 0; i < format->samples.size(); ++i)
                format->samples[i] = qint16(u16(file, body + 2 * i));
            return *format;
        }
        // Chunks start at even distances, and the padding byte isn't in the declared size: a
        // 5-byte chunk with its body at 20 puts the next one at 26.
        at = body + size + (size & 1);
    }
    fail(QStringLiteral("The WAV file has no audio data."));
}

QByteArray encode(const Pcm16& pcm) {
    const quint32 dataSize = quint32(pcm.samples.size() * 2);
    QByteArray out;
    out.reserve(44 + dataSize);
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36: 100 samples give 236 in a
    // file of 244 bytes.
    put32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, formatPcm);
    put16(out, quint16(pcm.channels));
    put32(out, quint32(pcm.sampleRate));
    put32(out, quint32(pcm.sampleRate * pcm.channels * 2));
    put16(out, quint16(pcm.channels * 2));
    put16(out, 16);
    out.append("data");
    put32(out, dataSize);
    for (qint16 sample : pcm.samples)
        put16(out, quint16(sample));
    return out;
}

} // namespace wav
