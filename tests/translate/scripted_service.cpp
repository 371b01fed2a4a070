/*
 * Suspends each request until the test queues an outcome, then returns its translation or throws
 * its failure.
 */
#include "tests/translate/scripted_service.h"

#include <QCoro/QCoroSignal>

QCoro::Task<Translation> ScriptedService::translate(gradio::FileValue recording, QString from,
                                                    QString to) {
    requests.append({recording, from, to});
    setStage(Stage::Connecting);
    ++m_waiting;
    // A loop, because settled wakes every waiting request and another may already have taken the
    // outcome; one queued beforehand is used at once.
    while (m_outcomes.isEmpty())
        co_await qCoro(this, &ScriptedService::settled);
    --m_waiting;
    const Outcome outcome = m_outcomes.takeFirst();
    if (const auto* failure = std::get_if<Failure>(&outcome))
        throw *failure;
    if (std::holds_alternative<Cancelled>(outcome))
        throw Failure(Cause::Cancelled, QStringLiteral("The translation was cancelled."));
    co_return std::get<Translation>(outcome);
}
