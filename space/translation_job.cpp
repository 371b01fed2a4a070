/*
 * Turns the JSON inputs of one job into an engine request, awaits the engine and wraps its answer
 * as the outcome record. The helpers that read the inputs throw a Failure on bad input; the
 * coroutine catches it, like an exception out of the engine, and makes an outcome with an error
 * text of it. One flag picks the file record's shape both for the recording coming in and for the
 * speech going out. Jobs that succeed add their time to a shared total, from which the average is
 * worked out.
 */
#include "space/translation_job.h"

#include "space/app_description.h"

#include <QElapsedTimer>

namespace {

// Used as the average while no job has finished, which also avoids a division by zero.
constexpr double firstGuessSeconds = 1.0;
// Text to speak is bounded like a recording: this much reads in about a minute.
constexpr qsizetype longestText = 1000;
// The three-input endpoint gets no task from its caller, so this one is filled in.
const QString speechToSpeech = QStringLiteral("S2ST (Speech to Speech translation)");

// A null or absent value counts as an empty text; a number or an object is refused. `what` opens
// the message, as in "The task must be a text."
QString text(const QJsonValue& value, const char* what) {
    if (value.isNull() || value.isUndefined())
        return {};
    if (!value.isString())
        throw Failure(Cause::Unusable, QLatin1String(what) + QStringLiteral(" must be a text."));
    return value.toString();
}

JobOutcome failure(const QString& message) {
    return {false, QJsonObject{{"error", message}}};
}

} // namespace

// No audio gives empty bytes, not an error, so a job that brings only text gets through.
QByteArray TranslationRunner::readAudio(const QJsonValue& audio) const {
    if (audio.isNull() || audio.isUndefined())
        return {};
    if (!audio.isObject())
        throw Failure(Cause::Unusable,
                      m_fileData ? QStringLiteral("The input audio must be a FileData record.")
                                 : QStringLiteral("The input audio must be a file reference."));
    QString path;
    if (m_fileData) {
        // Like Gradio's own servers from 4.x: a file without its type marker is not a file.
        if (audio[QLatin1String("meta")][QLatin1String("_type")] !=
            QLatin1String("gradio.FileData"))
            throw Failure(
                Cause::Unusable,
                QStringLiteral("The input audio must be a FileData record with meta._type "
                               "\"gradio.FileData\"."));
        // A path that is absent or not a string becomes an empty one and goes through the same
        // lookup.
        path = audio[QLatin1String("path")].toString();
    } else {
        path = audio[QLatin1String("name")].toString();
    }
    const std::optional<FileStore::File> file = m_files.read(path);
    if (!file)
        throw Failure(Cause::Unusable,
                      QStringLiteral("The input audio is not a file uploaded to this server."));
    return file->content;
}

// Reads the inputs of "/run" (seven) or "/s2st" (three) into an engine request; throws
// an Unusable Failure on bad input.
EngineRequest TranslationRunner::readInputs(int fnIndex, const QJsonArray& data) const {
    // The exact count is settled before an index is used below; a count of zero means that
    // fn_index has no endpoint.
    const int count = app_description::inputCount(fnIndex);
    if (count == 0)
        throw Failure(Cause::Unusable, QStringLiteral("There is no endpoint with this fn_index."));
    if (data.size() != count)
        throw Failure(Cause::Unusable, QStringLiteral("The endpoint takes %1 inputs.").arg(count));
    EngineRequest request;
    if (fnIndex == app_description::s2stIndex) {
        request.task = speechToSpeech;
        request.inputMode = QStringLiteral("file");
        request.sourceLanguage = text(data[1], "The source language");
        request.targetLanguage = text(data[2], "The target language");
        // Read last, so a language of the wrong type is refused before the store is asked for the
        // file.
        request.recording = readAudio(data[0]);
        return request;
    }
    request.task = text(data[0], "The task");
    // Only the exact text "microphone" picks data[2] below; anything else, an empty text included,
    // picks data[3]. The input not picked is not checked.
    request.inputMode = text(data[1], "The audio source");
    request.text = text(data[4], "The input text");
    // QString counts UTF-16 units, so a character that needs a surrogate pair uses up two of the
    // 1000.
    if (request.text.size() > longestText)
        throw Failure(
            Cause::Unusable,
            QStringLiteral("The input text is longer than %1 characters.").arg(longestText));
    request.sourceLanguage = text(data[5], "The source language");
    request.targetLanguage = text(data[6], "The target language");
    // Like the hosted model, the audio source picks which of the two recordings is used.
    request.recording =
        readAudio(request.inputMode == QLatin1String("microphone") ? data[2] : data[3]);
    return request;
}

double TranslationRunner::averageDuration() const {
    return m_finished == 0 ? firstGuessSeconds : m_totalSeconds / m_finished;
}

// Kept out of the coroutine below: GCC 12 mishandles braced initialiser lists inside one.
JobOutcome TranslationRunner::finish(const EngineResult& result, double seconds) {
    // Stays a JSON null when the engine returns no audio, so the translated text keeps its place
    // as the second output.
    QJsonValue speech;
    if (!result.audioWav.isEmpty()) {
        const QString name = QStringLiteral("translation.wav");
        const std::optional<QString> path = m_files.store(result.audioWav, name, "audio/wav");
        // Leaves before the totals are touched: a job whose speech cannot be stored does not count
        // in the average.
        if (!path)
            return failure(QStringLiteral("The translated speech could not be stored."));
        if (m_fileData)
            speech = QJsonObject{
                {"path", *path},
                {"url", QJsonValue::Null},
                {"size", result.audioWav.size()},
                {"orig_name", name},
                {"mime_type", "audio/wav"},
                {"is_stream", false},
                {"meta", QJsonObject{{"_type", "gradio.FileData"}}},
            };
        else
            speech = QJsonObject{
                {"name", *path},     {"data", QJsonValue::Null},       {"is_file", true},
                {"orig_name", name}, {"size", result.audioWav.size()},
            };
    }
    // Added before averageDuration() is called below, so the outcome includes its own job: after
    // jobs of 2 and 4 seconds the second one reports 6 / 2 = 3.
    m_totalSeconds += seconds;
    ++m_finished;
    return {true, QJsonObject{
                      {"data", QJsonArray{speech, result.text, result.recognised}},
                      {"is_generating", false},
                      {"duration", seconds},
                      {"average_duration", averageDuration()},
                  }};
}

// The coroutine holds its own copy of `data`. The runner itself must outlive the wait, since
// finish() uses its store and totals afterwards.
QCoro::Task<JobOutcome> TranslationRunner::run(int fnIndex, QJsonArray data) {
    QElapsedTimer clock;
    clock.start();
    EngineResult result;
    QString problem;
    try {
        result = co_await m_engine.translate(readInputs(fnIndex, data));
    } catch (const Failure& error) {
        problem = error.detail();
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
    }
    // Null means that nothing was thrown. An exception whose what() is empty gives an empty string
    // that is not null, and so still ends as a failure.
    if (!problem.isNull())
        co_return failure(problem);
    // The time is taken before finish() runs, so it covers reading the inputs and the engine, but
    // not storing the speech; 1500 ms become 1.5.
    co_return finish(result, double(clock.elapsed()) / 1000.0);
}
