#include "audio_format/ogg_opus.h"

#include "failure/failure.h"

#include <QtEndian>
#include <memory>
#include <new>
#include <opus/opusenc.h>
#include <opus/opusfile.h>

namespace oggopus {

namespace {

constexpr int opusRate = 48000;

[[noreturn]] void fail(const QString& why) {
    throw Failure(Cause::Unusable, why);
}

} // namespace

SpeechEncoder::SpeechEncoder() {
    // The file stays in memory: closing it has nothing to do.
    const OpusEncCallbacks callbacks{&SpeechEncoder::append, [](void*) { return 0; }};
    OggOpusComments* comments = ope_comments_create();
    if (!comments)
        throw std::bad_alloc();
    int error = OPE_OK;
    m_encoder = ope_encoder_create_callbacks(&callbacks, this, comments, sampleRate, 1, 0, &error);
    ope_comments_destroy(comments);
    if (!m_encoder)
        throw std::bad_alloc();
    ope_encoder_ctl(m_encoder, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP));
    ope_encoder_ctl(m_encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    ope_encoder_ctl(m_encoder, OPUS_SET_BITRATE(bitsPerSecond));
    // 16 kHz input holds nothing above 8 kHz: every bit goes to the band speech is in.
    ope_encoder_ctl(m_encoder, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_WIDEBAND));
    // Sound is encoded within a tenth of a second of arriving and its pages leave the muxer within
    // a quarter of a second, rather than the defaults of two seconds and one.
    ope_encoder_ctl(m_encoder, OPE_SET_DECISION_DELAY(opusRate / 10));
    ope_encoder_ctl(m_encoder, OPE_SET_MUXING_DELAY(opusRate / 4));
}

SpeechEncoder::~SpeechEncoder() {
    if (m_encoder)
        ope_encoder_destroy(m_encoder);
}

int SpeechEncoder::append(void* encoder, const unsigned char* bytes, int length) {
    static_cast<SpeechEncoder*>(encoder)->m_file.append(reinterpret_cast<const char*>(bytes),
                                                        length);
    return 0;
}

void SpeechEncoder::write(const QByteArray& pcm) {
    if (!m_encoder || pcm.isEmpty())
        return;
    const QByteArray bytes = m_oddByte + pcm;
    const qsizetype count = bytes.size() / 2;
    m_oddByte = bytes.right(bytes.size() % 2);
    QList<opus_int16> samples(count);
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    ope_encoder_write(m_encoder, samples.constData(), int(count));
    m_samples += count;
}

QByteArray SpeechEncoder::finish() {
    if (!m_encoder)
        return m_file;
    if (m_samples > 0)
        ope_encoder_drain(m_encoder);
    else
        m_file.clear();
    ope_encoder_destroy(m_encoder);
    m_encoder = nullptr;
    return m_file;
}

Pcm16 decode(const QByteArray& file) {
    const QString damaged = QStringLiteral("The Ogg Opus audio is damaged or cut short.");
    int code = 0;
    const std::unique_ptr<OggOpusFile, decltype(&op_free)> stream(
        op_open_memory(reinterpret_cast<const unsigned char*>(file.constData()),
                       size_t(file.size()), &code),
        &op_free);
    if (!stream) {
        if (code == OP_ENOTFORMAT)
            fail(QStringLiteral("The Ogg file does not hold Opus audio."));
        if (code == OP_EBADHEADER || code == OP_EVERSION)
            fail(QStringLiteral("The Ogg Opus headers are damaged or cut short."));
        fail(damaged);
    }

    Pcm16 pcm{opusRate, 1, {}};
    const ogg_int64_t total = op_pcm_total(stream.get(), -1);
    if (total > 0)
        pcm.samples.reserve(qsizetype(total));
    // 120 ms of stereo at 48 kHz, the longest packet; more channels simply come in smaller reads.
    QList<opus_int16> buffer(5760 * 2);
    for (;;) {
        int link = 0;
        const int frames = op_read(stream.get(), buffer.data(), int(buffer.size()), &link);
        if (frames == 0)
            break;
        if (frames < 0)
            fail(damaged);
        const int channels = op_channel_count(stream.get(), link);
        for (int f = 0; f < frames; ++f) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += buffer[f * channels + c];
            pcm.samples.append(qint16(sum / channels));
        }
    }
    return pcm;
}

} // namespace oggopus
