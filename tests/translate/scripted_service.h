#pragma once

#include "service_error.h"
#include "translation_service.h"

#include <QList>
#include <QString>
#include <variant>

// Stands in for the translation service behind the record screen: it keeps what every request
// asked for and answers each one only when the test calls answer(), fail() or cancel().
class ScriptedService : public TranslationService {
    Q_OBJECT
public:
    ScriptedService() : TranslationService(nullptr) {}

    struct Asked {
        gradio::FileValue recording;
        QString from;
        QString to;
    };
    QList<Asked> requests;

    QCoro::Task<Translation> translate(gradio::FileValue recording, QString from,
                                       QString to) override;

    int waiting() const { return m_waiting; }
    // Ends the oldest waiting request with this translated speech.
    void answer(const QString& speech) { settle(Translation{speech, {}}); }
    // Ends the oldest waiting request with a failure reading `message`.
    void fail(const QString& message) { settle(message); }
    // Ends the oldest waiting request as cancelled.
    void cancelled() { settle(Cancelled{}); }

signals:
    void settled();

private:
    struct Cancelled {};
    using Outcome = std::variant<Translation, QString, Cancelled>;

    void settle(Outcome outcome) {
        m_outcomes.append(std::move(outcome));
        emit settled();
    }

    QList<Outcome> m_outcomes;
    int m_waiting = 0;
};
