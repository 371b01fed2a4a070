#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <mutex>

struct cmd_ln_s;
struct ps_decoder_s;

// English speech recognition with pocketsphinx and its US-English model, loaded once.
class SpeechRecogniser {
public:
    // The recogniser; throws an Internal Failure when the model cannot be loaded.
    static std::unique_ptr<SpeechRecogniser> create();
    ~SpeechRecogniser();

    // The words heard in 16 kHz mono samples, decoded as one utterance: lower case, separated
    // by spaces; empty when nothing was recognised. Safe from any thread: calls take turns.
    QString recognise(const QList<qint16>& samples);

private:
    SpeechRecogniser(cmd_ln_s* config, ps_decoder_s* decoder);

    cmd_ln_s* m_config;
    ps_decoder_s* m_decoder;
    std::mutex m_busy; // the decoder takes one recording at a time
};

// Whether 16 kHz mono samples are loud enough, for long enough, to hold speech. Silence and
// faint noise are turned away before the decoder, which would make words up from them.
bool mayHoldSpeech(const QList<qint16>& samples);
