#pragma once

#include "engine.h"

#include <memory>

// Gives back the input speech itself, as 16 kHz mono 16-bit WAV, with no text.
class EchoEngine : public Engine {
public:
    QCoro::Task<EngineResult> translate(EngineRequest request) override;
};

std::unique_ptr<Engine> makeEchoEngine();
