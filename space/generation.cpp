#include "space/generation.h"

#include <QCoroTimer>
#include <QRegularExpression>

QList<QJsonArray> generationSteps(const QJsonArray& finalOutputs) {
    QList<QJsonArray> steps;
    const QString text = finalOutputs.at(1).toString();
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The outputs after the text (what was heard) are known from the first step on.
        QJsonArray step = finalOutputs;
        step[0] = QJsonValue::Null;
        step[1] = text.left(found.capturedEnd());
        steps.append(step);
    }
    steps.append(finalOutputs);
    return steps;
}

QJsonArray outputEdits(const QJsonValue& before, const QJsonValue& after) {
    if (before == after)
        return {};
    if (before.isString() && after.isString() && after.toString().startsWith(before.toString()))
        return {QJsonArray{"append", QJsonArray(), after.toString().mid(before.toString().size())}};
    return {QJsonArray{"replace", QJsonArray(), after}};
}

QCoro::Task<> generateSteps(JobOutcome outcome, std::chrono::milliseconds pace,
                            std::function<void(const QJsonArray&)> step,
                            std::function<bool()> stopped) {
    if (!outcome.success || pace.count() <= 0)
        co_return;
    const QList<QJsonArray> steps =
        generationSteps(outcome.output[QLatin1String("data")].toArray());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (i > 0)
            co_await QCoro::sleepFor(pace);
        if (stopped())
            co_return;
        step(steps[i]);
    }
}
