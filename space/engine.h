#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <stdexcept>

// One translation job as the Space's "/run" endpoint receives it.
struct EngineRequest {
    QString task;
    QString inputMode;
    QByteArray audioWav;
    QString text;
    QString sourceLanguage;
    QString targetLanguage;
};

// The job's outputs: the translated speech (WAV, 16 kHz mono 16-bit) and its text.
struct EngineResult {
    QByteArray audioWav;
    QString text;
};

// A job that cannot be served; the message goes to the client as the job's error.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual QCoro::Task<EngineResult> translate(EngineRequest request) = 0;
};
