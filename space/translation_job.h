#pragma once

#include "engine.h"
#include "file_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// How one run of "/run" ended: the `output` record of the protocol, either with `data`,
// `duration` and `average_duration`, or with `error`.
struct JobOutcome {
    bool success = false;
    QJsonObject output;
};

// Runs "/run" jobs on the engine: checks the seven inputs, reads the referenced upload, calls
// the engine, stores the speech it returns and keeps the average duration of the jobs.
class TranslationRunner {
public:
    TranslationRunner(Engine& engine, FileStore& files) : m_engine(engine), m_files(files) {}

    QCoro::Task<JobOutcome> run(QJsonArray data);

    // Seconds a job has taken on average so far; a guess before the first one.
    double averageDuration() const;

private:
    JobOutcome finish(const EngineResult& result, double seconds);

    Engine& m_engine;
    FileStore& m_files;
    double m_totalSeconds = 0;
    int m_finished = 0;
};
