#pragma once

#include "space/engine.h"

#include <memory>

// Gives back the input speech itself, as 16 kHz mono 16-bit WAV, with no text and nothing
// recognised; a text-to-text task gets its input text back and no speech. It lists a few
// languages to pick from and takes any name.
class EchoEngine : public Engine {
public:
    QCoro::Task<EngineResult> translate(EngineRequest request) override;
    QStringList sourceLanguages() const override;
    QStringList targetLanguages() const override;
};

std::unique_ptr<Engine> makeEchoEngine();
