#pragma once

#include <QJsonValue>
#include <QString>

// A failure raised while a screen was drawn.
struct ScreenFailure {
    // What the failure holds of its own, shown to the user as JSON; an error with nothing of its
    // own is the empty object. Undefined when there is no failure value at all.
    QJsonValue value;
    // The cause in words, for the diagnostic log.
    QString description;
};

// The error screen's paragraph: the failure's value as JSON in a fixed sentence, or nothing when
// there is no value.
QString failureMessage(const QJsonValue& value);
