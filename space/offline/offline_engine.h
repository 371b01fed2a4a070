#pragma once

#include "space/engine.h"
#include "space/offline/apertium_pipeline.h"
#include "space/offline/speech_recogniser.h"
#include "space/offline/speech_synthesiser.h"

#include <QString>
#include <map>
#include <memory>

// Translates English speech with no network: pocketsphinx recognises the words, apertium
// translates them (through Catalan where English has no direct pair), espeak-ng speaks the
// result.
class OfflineEngine : public Engine {
public:
    // Starts loading the translator into `warmLanguage` at once, so that the first request for
    // the language the user has chosen is as quick as the ones after it.
    OfflineEngine(std::unique_ptr<SpeechRecogniser> recogniser,
                  std::unique_ptr<SpeechSynthesiser> synthesiser, const QString& warmLanguage);

    QCoro::Task<EngineResult> translate(EngineRequest request) override;
    QStringList sourceLanguages() const override;
    QStringList targetLanguages() const override;

private:
    ApertiumPipeline& pipeline(const QString& mode);

    // Shared with work still running on a worker thread.
    std::shared_ptr<SpeechRecogniser> m_recogniser;
    std::shared_ptr<SpeechSynthesiser> m_synthesiser;
    std::map<QString, std::unique_ptr<ApertiumPipeline>> m_pipelines;
};

// The offline engine with its models loaded and the translator into `warmLanguage` loading.
// Throws an Internal Failure when a model cannot be loaded.
std::unique_ptr<Engine> makeOfflineEngine(const QString& warmLanguage);
