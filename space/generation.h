#pragma once

#include "space/translation_job.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <chrono>
#include <functional>

// A generating job gives its outputs out step by step, as a Gradio generator does: the
// translated text word by word with no speech yet (and the recognised text whole), then the
// speech with them. The last step is the job's final outputs.
QList<QJsonArray> generationSteps(const QJsonArray& finalOutputs);

// The edits that turn one output into the next, as servers from sse_v2 on send them after the
// first full outputs: none when equal, "append" when a text grew at its end, else "replace".
QJsonArray outputEdits(const QJsonValue& before, const QJsonValue& after);

// Gives a finished job's steps to `step`, `pace` apart (nothing for a failed job or no pace).
// The engine is free meanwhile; `stopped` ends the steps early (a cancelled job, a client gone).
QCoro::Task<> generateSteps(JobOutcome outcome, std::chrono::milliseconds pace,
                            std::function<void(const QJsonArray&)> step,
                            std::function<bool()> stopped);
