#pragma once

#include "audio_format/pcm16.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

// Speech synthesis with libespeak-ng. The library keeps one global state, so the program holds
// at most one synthesiser.
class SpeechSynthesiser {
public:
    // The synthesiser; throws an Internal Failure when espeak-ng cannot start.
    static std::unique_ptr<SpeechSynthesiser> create();
    ~SpeechSynthesiser();

    // `text` spoken by the espeak-ng voice named `voice`, as mono 16-bit samples at the
    // library's own rate. Throws an Internal Failure when the voice is missing or synthesis fails.
    // Safe from any thread: calls take turns.
    Pcm16 speak(const QString& text, const QByteArray& voice);

private:
    explicit SpeechSynthesiser(int sampleRate) : m_sampleRate(sampleRate) {}

    int m_sampleRate;
    std::mutex m_busy; // espeak-ng's one state speaks one text at a time
};
