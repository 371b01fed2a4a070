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

} // namespace

double TranslationRunner::averageDuration() const {
    return m_finished == 0 ? firstGuessSeconds : m_totalSeconds / m_finished;
}

QCoro::Task<JobOutcome> TranslationRunner::run(QJsonArray data) {
    QElapsedTimer clock;
    clock.start();
    EngineResult result;
    try {
        if (data.size() != app_description::inputCount)
            throw EngineError("The endpoint takes " + std::to_string(app_description::inputCount) +
                              " inputs.");
        EngineRequest request{
            text(data[0], "The task"),
            text(data[1], "The audio source"),
            {},
            text(data[4], "The input text"),
            text(data[5], "The source language"),
            text(data[6], "The target language"),
        };
        // Like the hosted model, the audio source picks which of the two recordings is used.
        const QJsonValue audio =
            request.inputMode == QLatin1String("microphone") ? data[2] : data[3];
        if (audio.isObject()) {
            const QString path = audio[QLatin1String("name")].toString();
            const std::optional<FileStore::File> file = m_files.read(path);
            if (!file)
                throw EngineError("The input audio is not a file uploaded to this server.");
            request.audioWav = file->content;
        } else if (!audio.isNull() && !audio.isUndefined()) {
            throw EngineError("The input audio must be a file reference.");
        }
        result = co_await m_engine.translate(std::move(request));
    } catch (const std::exception& error) {
        co_return failure(QString::fromStdString(error.what()));
    }

    const std::optional<QString> path =
        m_files.store(result.audioWav, QStringLiteral("translation.wav"), "audio/wav");
    if (!path)
        co_return failure(QStringLiteral("The translated speech could not be stored."));

    const double seconds = double(clock.elapsed()) / 1000.0;
    m_totalSeconds += seconds;
    ++m_finished;
    const QJsonObject speech{
        {"name", *path},
        {"data", QJsonValue::Null},
        {"is_file", true},
        {"orig_name", "translation.wav"},
        {"size", result.audioWav.size()},
    };
    co_return JobOutcome{true, QJsonObject{
                                   {"data", QJsonArray{speech, result.text}},
                                   {"is_generating", false},
                                   {"duration", seconds},
                                   {"average_duration", averageDuration()},
                               }};
}
