#include "speech_recogniser.h"

#include <cmath>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace {

const char* const modelDir = ZARNU_POCKETSPHINX_MODEL_DIR;

constexpr int frameSamples = 320;    // 20 ms at 16 kHz
constexpr double loudFrameRms = 200; // about -44 dBFS: quieter frames are silence or hiss
constexpr int framesForSpeech = 8;   // 160 ms of loud frames is the shortest word

} // namespace

std::unique_ptr<SpeechRecogniser> SpeechRecogniser::create(QString* error) {
    // The library logs every setting and step to stderr unless told otherwise.
    err_set_logfp(nullptr);
    const QByteArray root = QByteArray(modelDir) + "/en-us";
    // At most 3000 active HMMs a frame takes half the time of the default search, with the same
    // words on clear speech. The second (flat) pass stays: narrow-band recordings need it.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (root + "/en-us").constData(), "-lm",
                    (root + "/en-us.lm.bin").constData(), "-dict",
                    (root + "/cmudict-en-us.dict").constData(), "-maxhmmpf", "3000", nullptr);
    if (!config) {
        *error = QStringLiteral("the pocketsphinx settings were refused");
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        *error = QStringLiteral("the pocketsphinx model in %1 could not be loaded")
                     .arg(QString::fromUtf8(root));
        return nullptr;
    }
    return std::unique_ptr<SpeechRecogniser>(new SpeechRecogniser(config, decoder));
}

SpeechRecogniser::SpeechRecogniser(cmd_ln_s* config, ps_decoder_s* decoder)
    : m_config(config), m_decoder(decoder) {}

SpeechRecogniser::~SpeechRecogniser() {
    ps_free(m_decoder);
    cmd_ln_free_r(m_config);
}

QString SpeechRecogniser::recognise(const QList<qint16>& samples) {
    const std::lock_guard lock(m_busy);
    // A new stream forgets the noise and silence levels the last recording left behind, so that
    // the same speech gives the same words whatever was heard before it.
    if (samples.isEmpty() || ps_start_stream(m_decoder) < 0 || ps_start_utt(m_decoder) < 0)
        return {};
    // The whole recording in one call lets the decoder normalise over all of it.
    const int processed =
        ps_process_raw(m_decoder, samples.constData(), size_t(samples.size()), FALSE, TRUE);
    if (ps_end_utt(m_decoder) < 0 || processed < 0)
        return {};
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(m_decoder, &score);
    return hypothesis ? QString::fromUtf8(hypothesis).simplified() : QString();
}

bool mayHoldSpeech(const QList<qint16>& samples) {
    int loud = 0;
    for (qsizetype start = 0; start + frameSamples <= samples.size(); start += frameSamples) {
        double energy = 0;
        for (qsizetype i = start; i < start + frameSamples; ++i)
            energy += double(samples[i]) * samples[i];
        if (std::sqrt(energy / frameSamples) > loudFrameRms && ++loud >= framesForSpeech)
            return true;
    }
    return false;
}
