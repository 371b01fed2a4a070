#include "space/echo_engine.h"

#include "audio_format/wav.h"

namespace {
constexpr int outputRate = 16000;
const QString textToText = QStringLiteral("T2TT (Text to Text translation)");

// What the echo Space lists in its dropdowns, both ways: it gives the speech back whatever the
// names, so these are only the ones it offers to pick from.
QStringList languages() {
    return {QStringLiteral("Catalan"), QStringLiteral("English"),    QStringLiteral("French"),
            QStringLiteral("Italian"), QStringLiteral("Portuguese"), QStringLiteral("Spanish")};
}
} // namespace

QCoro::Task<EngineResult> EchoEngine::translate(EngineRequest request) {
    EngineResult result;
    if (request.task == textToText) {
        result.text = request.text;
        co_return result;
    }
    result.audioWav = wav::encode(toMono(requestSpeech(request.recording), outputRate));
    co_return result;
}

QStringList EchoEngine::sourceLanguages() const {
    return languages();
}

QStringList EchoEngine::targetLanguages() const {
    return languages();
}

std::unique_ptr<Engine> makeEchoEngine() {
    return std::make_unique<EchoEngine>();
}
