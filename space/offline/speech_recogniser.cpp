#include "space/offline/speech_recogniser.h"

#include "failure/failure.h"
#include "space/offline/narrow_band.h"
#include "space/offline/noise_floor.h"

#include <QFile>
#include <QTemporaryFile>
#include <cmath>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace {

const char* const modelDir = ZARNU_POCKETSPHINX_MODEL_DIR;

constexpr int frameSamples = 320;    // 20 ms at 16 kHz
constexpr double loudFrameRms = 200; // about -44 dBFS: quieter frames are silence or hiss
constexpr int framesForSpeech = 8;   // 160 ms of loud frames is the shortest word

// How much of a word's chance comes from the everyday model rather than the generic one. From
// 0.3 to 0.9 the tuning sentences came out alike; more weight on the generic model keeps
// sentences unlike the everyday ones recognisable.
constexpr float32 everydayWeight = 0.7f;
// How loud the mirror image laid into an empty upper band is: 0.3 (about -10 dB) gave 8 kHz
// speech back what the noise floor took from it.
constexpr double mirrorGain = 0.3;

// The generic English model mixed with one built from everyday sentences, so that short
// requests and questions a traveller says are expected as much as news and prose.
bool useEverydayModel(ps_decoder_t* decoder, cmd_ln_t* config, const QByteArray& genericPath) {
    // The library reads models from files only.
    QFile built(QStringLiteral(":/language_model/everyday-english.lm"));
    QTemporaryFile arpa;
    if (!built.open(QIODevice::ReadOnly) || !arpa.open() || arpa.write(built.readAll()) < 0 ||
        !arpa.flush())
        return false;
    logmath_t* logmath = ps_get_logmath(decoder);
    ngram_model_t* models[2] = {
        ngram_model_read(config, genericPath.constData(), NGRAM_AUTO, logmath),
        ngram_model_read(config, QFile::encodeName(arpa.fileName()).constData(), NGRAM_ARPA,
                         logmath)};
    if (!models[0] || !models[1]) {
        ngram_model_free(models[0]);
        ngram_model_free(models[1]);
        return false;
    }
    char generic[] = "generic";
    char everyday[] = "everyday";
    char* names[2] = {generic, everyday};
    const float32 weights[2] = {1 - everydayWeight, everydayWeight};
    // The set holds its own references to the models, as the decoder does to the set.
    ngram_model_t* mixed = ngram_model_set_init(config, models, names, weights, 2);
    ngram_model_free(models[0]);
    ngram_model_free(models[1]);
    const bool used =
        mixed && ps_set_lm(decoder, everyday, mixed) == 0 && ps_set_search(decoder, everyday) == 0;
    ngram_model_free(mixed);
    return used;
}

} // namespace

std::unique_ptr<SpeechRecogniser> SpeechRecogniser::create() {
    // The library logs every setting and step to stderr unless told otherwise.
    err_set_logfp(nullptr);
    const QByteArray root = QByteArray(modelDir) + "/en-us";
    // At most 3000 active HMMs a frame takes half the time of the default search, with the same
    // words on clear speech. The second (flat) pass stays: narrow-band recordings need it. The
    // decoder's own noise removal is off: with the noise floor added below it only cost words.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (root + "/en-us").constData(),
                                   "-dict", (root + "/cmudict-en-us.dict").constData(), "-maxhmmpf",
                                   "3000", "-remove_noise", "no", nullptr);
    if (!config)
        throw Failure(Cause::Internal, QStringLiteral("the pocketsphinx settings were refused"));
    ps_decoder_t* decoder = ps_init(config);
    if (decoder && !useEverydayModel(decoder, config, root + "/en-us.lm.bin")) {
        ps_free(decoder);
        decoder = nullptr;
    }
    if (!decoder) {
        cmd_ln_free_r(config);
        throw Failure(Cause::Internal, QStringLiteral("the pocketsphinx model in %1 could not be "
                                                      "loaded")
                                           .arg(QString::fromUtf8(root)));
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
    // Narrow-band speech first gets an upper band, which the noise floor would otherwise stand in
    // for.
    const QList<qint16> heard = withNoiseFloor(
        isNarrowBand(samples) ? withMirroredUpperBand(samples, mirrorGain) : samples);
    // The whole recording in one call lets the decoder normalise over all of it.
    const int processed =
        ps_process_raw(m_decoder, heard.constData(), size_t(heard.size()), FALSE, TRUE);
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
