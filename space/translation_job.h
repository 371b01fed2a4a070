#pragma once

#include "space/engine.h"
#include "space/file_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// How one job ended: the `output` record of the protocol, either with `data`, `duration` and
// `average_duration`, or with `error`.
struct JobOutcome {
    bool success = false;
    QJsonObject output;
};

// Runs "/run" and "/s2st" jobs on the engine: checks the inputs, reads the referenced upload,
// calls the engine, stores the speech it returns and keeps the average duration of the jobs.
// A job's outputs are the translated speech, the translated text and the recognised text.
// Files come and go as {is_file, name} records, or as FileData records for clients of 4.x and
// later (fileData).
class TranslationRunner {
public:
    TranslationRunner(Engine& engine, FileStore& files, bool fileData)
        : m_engine(engine), m_files(files), m_fileData(fileData) {}

    QCoro::Task<JobOutcome> run(int fnIndex, QJsonArray data);

    // Seconds a job has taken on average so far; a guess before the first one.
    double averageDuration() const;

private:
    JobOutcome finish(const EngineResult& result, double seconds);
    EngineRequest readInputs(int fnIndex, const QJsonArray& data) const;
    QByteArray readAudio(const QJsonValue& audio) const;

    Engine& m_engine;
    FileStore& m_files;
    bool m_fileData;
    double m_totalSeconds = 0;
    int m_finished = 0;
};
