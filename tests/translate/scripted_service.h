#pragma once

#include "failure/failure.h"
#include "service/translation_service.h"

#include <QList>
#include <QString>
#include <variant>

// Stands in for the translation service behind the record screen: it keeps what every request
// asked for and answers each one only when the test calls answer(), fail() or cancelled(); a
// cancel() from the screen ends the oldest waiting request as cancelled. Progress is reported
// as the real service reports it, through its stage and queue place.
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
    // How often the screen asked for a cancel.
    int cancels = 0;
    // Ends the oldest waiting request with this translated speech, text and recognised text.
    void answer(const QString& speech, const QString& text = {}, const QString& recognised = {}) {
        settle(Translation{speech, text, recognised});
    }
    // Ends the oldest waiting request with a failure of this cause and detail.
    void fail(const QString& detail, Cause cause) { settle(Failure(cause, detail)); }
    // Ends the oldest waiting request as cancelled.
    void cancelled() { settle(Cancelled{}); }
    void cancel() override {
        ++cancels;
        if (m_waiting > m_outcomes.size())
            cancelled();
    }

    // Progress as the connection and the job report it.
    using TranslationService::connectionRecord;
    using TranslationService::setQueue;
    using TranslationService::setStage;

signals:
    void settled();

private:
    struct Cancelled {};
    using Outcome = std::variant<Translation, Failure, Cancelled>;

    void settle(Outcome outcome) {
        m_outcomes.append(std::move(outcome));
        emit settled();
    }

    QList<Outcome> m_outcomes;
    int m_waiting = 0;
};
