#include "tests/space/audio_fixture.h"

#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"

#include <QtEndian>

QByteArray makeWav(int rate, int channels, int frames,
                   const std::function<qint16(int, int)>& sample) {
    Pcm16 pcm{rate, channels, {}};
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm.samples.append(sample(f, c));
    return wav::encode(pcm);
}

QByteArray makeOggOpus(int frames, const std::function<qint16(int)>& sample) {
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    for (int f = 0; f < frames; ++f)
        qToLittleEndian(sample(f), pcm.data() + 2 * f);
    oggopus::SpeechEncoder encoder;
    encoder.write(pcm);
    return encoder.finish();
}

QByteArray oggPage(const QByteArray& packet) {
    // RFC 3533: header, one lacing value per 255 bytes, then the packet; the CRC covers it all.
    QByteArray page("OggS", 4);
    page.append('\0');            // version
    page.append('\x02');          // first page of its stream
    page.append(8, '\0');         // granule position
    page.append("\x2a\0\0\0", 4); // serial number
    page.append(4, '\0');         // page sequence number
    page.append(4, '\0');         // CRC, filled in below
    QByteArray lacing;
    qsizetype left = packet.size();
    for (; left >= 255; left -= 255)
        lacing.append(char(255));
    lacing.append(char(left));
    page.append(char(lacing.size()));
    page.append(lacing);
    page.append(packet);
    quint32 crc = 0;
    for (const char byte : page) {
        crc ^= quint32(quint8(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    qToLittleEndian(crc, page.data() + 22);
    return page;
}
