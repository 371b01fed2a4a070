#include "translation_job.h"

#include "app_description.h"

#include <QElapsedTimer>

namespace {

constexpr double firstGuessSeconds = 1.0;

QString text(const QJsonValue& value, const char* what) {
    if (value.isNull() || value.isUndefined())
        return {};
    if (!value.isString())
        throw EngineError(std::string(what) + " must be a text.");
    return value.toString();
}

JobOutcome failure(const QString& message) {
    return {false, QJsonObject{{"error", message}}};
}

// Reads the seven inputs of "/run" into an engine request; throws EngineError on bad input.
EngineRequest readInputs(const QJsonArray& data, const FileStore& files) {
    if (data.size() != app_description::inputCount)
        throw EngineError("The endpoint takes " + std::to_string(app_description::inputCount) +
                          " inputs.");
    EngineRequest request;
    request.task = text(data[0], "The task");
    request.inputMode = text(data[1], "The audio source");
    request.text = text(data[4], "The input text");
    request.sourceLanguage = text(data[5], "The source language");
    request.targetLanguage = text(data[6], "The target language");
    // Like the hosted model, the audio source picks which of the two recordings is used.
    const QJsonValue audio = request.inputMode == QLatin1String("microphone") ? data[2] : data[3];
    if (audio.isObject()) {
        const std::optional<FileStore::File> file =
            files.read(audio[QLatin1String("name")].toString());
        if (!file)
            throw EngineError("The input audio is not a file uploaded to this server.");
        request.audioWav = file->content;
    } else if (!audio.isNull() && !audio.isUndefined()) {
        throw EngineError("The input audio must be a file reference.");
    }
    return request;
}

} // namespace

double TranslationRunner::averageDuration() const {
    return m_finished == 0 ? firstGuessSeconds : m_totalSeconds / m_finished;
}

// Kept out of the coroutine below: GCC 12 mishandles braced initialiser lists inside one.
JobOutcome TranslationRunner::finish(const EngineResult& result, double seconds) {
    const std::optional<QString> path =
        m_files.store(result.audioWav, QStringLiteral("translation.wav"), "audio/wav");
    if (!path)
        return failure(QStringLiteral("The translated speech could not be stored."));
    m_totalSeconds += seconds;
    ++m_finished;
    const QJsonObject speech{
        {"name", *path},
        {"data", QJsonValue::Null},
        {"is_file", true},
        {"orig_name", "translation.wav"},
        {"size", result.audioWav.size()},
    };
    return {true, QJsonObject{
                      {"data", QJsonArray{speech, result.text}},
                      {"is_generating", false},
                      {"duration", seconds},
                      {"average_duration", averageDuration()},
                  }};
}

QCoro::Task<JobOutcome> TranslationRunner::run(QJsonArray data) {
    QElapsedTimer clock;
    clock.start();
    EngineResult result;
    QString problem;
    try {
        result = co_await m_engine.translate(readInputs(data, m_files));
    } catch (const std::exception& error) {
        problem = QString::fromStdString(error.what());
    }
    if (!problem.isNull())
        co_return failure(problem);
    co_return finish(result, double(clock.elapsed()) / 1000.0);
}
