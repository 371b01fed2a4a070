#pragma once

#include "space/engine.h"

#include <QCoroTask>
#include <QString>

// A translation's text, or "failed: " and the engine's words when it fails, so that a table of
// cases can compare either.
inline QCoro::Task<QString> attempt(QCoro::Task<QString> translation) {
    try {
        co_return co_await std::move(translation);
    } catch (const Failure& error) {
        co_return QStringLiteral("failed: ") + error.detail();
    }
}
