#pragma once

#include "engine.h"

#include <memory>

// Gives back the input speech itself, as 16 kHz mono 16-bit WAV, with no text; a text-to-text
// task gets its input text back and no speech. It takes every language of the program's tables.
class EchoEngine : public Engine {
public:
    QCoro::Task<EngineResult> translate(EngineRequest request) override;
    QStringList sourceLanguages() const override;
    QStringList targetLanguages() const override;
};

std::unique_ptr<Engine> makeEchoEngine();
