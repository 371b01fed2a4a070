#include "echo_engine.h"

#include "wav.h"

namespace {
constexpr int outputRate = 16000;
}

QCoro::Task<EngineResult> EchoEngine::translate(EngineRequest request) {
    if (request.audioWav.isEmpty())
        throw EngineError("No input audio was given.");
    QString error;
    const std::optional<wav::Pcm16> pcm = wav::decode(request.audioWav, &error);
    if (!pcm)
        throw EngineError(error.toStdString());
    EngineResult result;
    result.audioWav = wav::encode(wav::toMono(*pcm, outputRate));
    co_return result;
}

std::unique_ptr<Engine> makeEchoEngine() {
    return std::make_unique<EchoEngine>();
}
