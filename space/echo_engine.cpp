#include "echo_engine.h"

#include "language_tables.h"
#include "wav.h"

namespace {
constexpr int outputRate = 16000;
const QString textToText = QStringLiteral("T2TT (Text to Text translation)");
} // namespace

QCoro::Task<EngineResult> EchoEngine::translate(EngineRequest request) {
    EngineResult result;
    if (request.task == textToText) {
        result.text = request.text;
        co_return result;
    }
    result.audioWav = wav::encode(toMono(requestSpeech(request.audioWav), outputRate));
    co_return result;
}

QStringList EchoEngine::sourceLanguages() const {
    return ::sourceLanguages();
}

QStringList EchoEngine::targetLanguages() const {
    return ::targetLanguages();
}

std::unique_ptr<Engine> makeEchoEngine() {
    return std::make_unique<EchoEngine>();
}
