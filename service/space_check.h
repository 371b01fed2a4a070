#pragma once

#include "failure/failure.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <stop_token>

// Tries a Space the user has just chosen under "Other Space…": connects to it and reads its API
// description within a time limit, and says in one sentence whether it offers speech-to-speech
// translation. A Space the hub reports asleep or starting counts as reachable: it is waking up.
class SpaceCheck : public QObject {
    Q_OBJECT
    // What the last check found; empty before the first check and after clear().
    Q_PROPERTY(QString verdict READ verdict NOTIFY verdictChanged)
    // False when the verdict is that the Space cannot be used.
    Q_PROPERTY(bool usable READ usable NOTIFY verdictChanged)

public:
    // Checks without a token until setToken() gives where to find one.
    explicit SpaceCheck(QObject* parent = nullptr);
    // Checks with the token `token` gives at each check.
    explicit SpaceCheck(std::function<QString()> token, QObject* parent = nullptr);
    ~SpaceCheck() override;

    // Starts checking `reference` (an address or a hub id); a check still running is dropped.
    Q_INVOKABLE void check(const QString& reference);
    Q_INVOKABLE void clear();
    // How long a check may take before the Space counts as unreachable.
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    void setToken(std::function<QString()> token) { m_token = std::move(token); }

    QString verdict() const;
    bool usable() const;

signals:
    void verdictChanged();

private:
    enum class Verdict {
        None,
        Checking,
        Offers,
        Waking,
        Starting,
        NoTranslation,
        Paused,
        Broken,
        Unreachable
    };
    // What a check that failed says about the Space.
    static Verdict verdictFor(Cause cause);

    QCoro::Task<void> probe(quint64 round, QString reference, QString token, std::stop_token stop);
    void statusRecord(quint64 round, const QJsonObject& record);
    void settle(quint64 round, Verdict verdict);
    void setVerdict(Verdict verdict);

    std::function<QString()> m_token;
    // Counts checks, so that a check dropped for a later one says nothing.
    quint64 m_round = 0;
    Verdict m_verdict = Verdict::None;
    std::chrono::milliseconds m_limit = std::chrono::seconds(8);
    QTimer m_timeUp;
    // Stops the connection of the check under way from waiting for its Space to wake.
    std::stop_source m_stop;
};
