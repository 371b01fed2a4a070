#include "echo_engine.h"

#include "wav.h"

namespace {
constexpr int outputRate = 16000;
}

QCoro::Task<EngineResult> EchoEngine::translate(EngineRequest request) {
    EngineResult result;
    result.audioWav = wav::encode(toMono(requestSpeech(request.audioWav), outputRate));
    co_return result;
}

std::unique_ptr<Engine> makeEchoEngine() {
    return std::make_unique<EchoEngine>();
}
