/*
 * Turns text into mono 16-bit samples through espeak-ng's one global state. create() starts the
 * library in synchronous mode, so collect() has appended the samples to speak()'s list by the time
 * the text has been spoken. A flag refuses a second synthesiser until the first is destroyed.
 */
#include "space/offline/speech_synthesiser.h"

#include "space/engine.h"

#include <espeak-ng/speak_lib.h>

namespace {

// Called by espeak_Synth, on the calling thread, with each block of samples it has made.
int collect(short* samples, int count, espeak_EVENT* events) {
    auto* out = static_cast<QList<qint16>*>(events->user_data);
    // The library closes a text with a call whose samples are null, which adds nothing.
    if (samples && count > 0)
        out->append(QList<qint16>(samples, samples + count));
    return 0; // go on
}

bool g_alive = false;

} // namespace

std::unique_ptr<SpeechSynthesiser> SpeechSynthesiser::create() {
    if (g_alive)
        throw Failure(Cause::Internal, QStringLiteral("espeak-ng is already in use"));
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        throw Failure(Cause::Internal,
                      QStringLiteral("espeak-ng could not start (are its voices installed?)"));
    espeak_SetSynthCallback(collect);
    // Set only after the start succeeded, so that a failed create() can be tried again.
    g_alive = true;
    return std::unique_ptr<SpeechSynthesiser>(new SpeechSynthesiser(rate));
}

SpeechSynthesiser::~SpeechSynthesiser() {
    espeak_Terminate();
    g_alive = false;
}

Pcm16 SpeechSynthesiser::speak(const QString& text, const QByteArray& voice) {
    const std::lock_guard lock(m_busy);
    Pcm16 speech{m_sampleRate, 1, {}};
    if (espeak_SetVoiceByName(voice.constData()) != EE_OK)
        throw Failure(
            Cause::Internal,
            QStringLiteral("The espeak-ng voice \"%1\" is missing.").arg(QString::fromUtf8(voice)));
    const QByteArray utf8 = text.toUtf8();
    // The size takes in the closing zero byte: "hi" passes 3. The list's address comes back to
    // collect() as user_data.
    const espeak_ERROR result =
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, &speech.samples);
    if (result != EE_OK || espeak_Synchronize() != EE_OK)
        throw Failure(Cause::Internal, QStringLiteral("The translation could not be spoken."));
    return speech;
}
