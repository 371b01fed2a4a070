/*
 * Holds each request until an outcome is in the list, then returns the result or throws the
 * message; m_waiting counts the requests still held.
 */
#include "scripted_space.h"

#include <QCoro/QCoroSignal>
#include <stdexcept>

QCoro::Task<QJsonObject> ScriptedSpace::run(QVariantList inputs) {
    requests.append(inputs);
    ++m_waiting;
    while (m_outcomes.isEmpty())
        co_await qCoro(this, &ScriptedSpace::settled);
    --m_waiting;
    const Outcome outcome = m_outcomes.takeFirst();
    if (const auto* message = std::get_if<QString>(&outcome))
        throw std::runtime_error(message->toStdString());
    co_return std::get<QJsonObject>(outcome);
}
