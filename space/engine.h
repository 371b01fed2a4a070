#pragma once

#include "audio_format/pcm16.h"
#include "failure/failure.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

// What the "/run" endpoint hands to a translation engine.
struct EngineRequest {
    QString task;
    QString inputMode;
    // The uploaded recording: WAV or Ogg Opus, whatever its label says.
    QByteArray recording;
    QString text;
    QString sourceLanguage;
    QString targetLanguage;
};

// What an engine gives back: speech as WAV (16 kHz, mono, 16-bit; empty for a task with no
// speech out), the text, and the text it recognised in the speech (empty when it recognises
// none).
struct EngineResult {
    QByteArray audioWav;
    QString text;
    QString recognised;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual QCoro::Task<EngineResult> translate(EngineRequest request) = 0;
    // The language names the engine takes, as the Space's dropdowns list them.
    virtual QStringList sourceLanguages() const = 0;
    virtual QStringList targetLanguages() const = 0;
};

// The request's recording as 16-bit PCM, read from WAV or Ogg Opus as its content shows. Throws
// an Unusable Failure, saying why, when there is none, it cannot be read, its sample rate is
// outside 8-48 kHz or it is longer than 60 s: checked before anything resamples it.
Pcm16 requestSpeech(const QByteArray& recording);
