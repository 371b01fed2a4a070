#pragma once

#include "client/file_value.h"
#include "failure/failure.h"
#include "service/speech_endpoint.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <stop_token>

namespace gradio {
class Client;
class Job;
} // namespace gradio

class LocalSpace;

// What translates the user's speech: one Space (or the app's own local Space), reached through
// one kept connection that is made again only after a failure or a change of service. It owns
// the Space's payload and reads its answer; the record screen hands it a recording and two
// language names. While it works it reports where it stands (connecting, waking a sleeping
// Space, waiting in line, translating) through its properties, and a running translation can be
// cancelled.
class TranslationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Stage stage READ stage NOTIFY progressChanged)
    // Place in the Space's queue while Queued: 1 is next in line; 0 when not known.
    Q_PROPERTY(int queuePosition READ queuePosition NOTIFY progressChanged)
    // Jobs in the queue while Queued; 0 when not known.
    Q_PROPERTY(int queueSize READ queueSize NOTIFY progressChanged)
    // Seconds until the job is expected to start (Queued) or end; negative when not known.
    Q_PROPERTY(double eta READ eta NOTIFY progressChanged)
    // The hub's words while Waking or Building; once Failed, the failure's message (a sentence
    // for the user only where failureCause() says so, else the detail for the log).
    Q_PROPERTY(QString message READ message NOTIFY progressChanged)
    // The hub's own name of the Space's stage while Waking or Building ("BUILDING",
    // "APP_STARTING"); empty when the hub gave none.
    Q_PROPERTY(QString hubStage READ hubStage NOTIFY progressChanged)
    // The translated text of the last translation, when the Space gave one.
    Q_PROPERTY(QString text READ text NOTIFY progressChanged)
    // The languages the service offers, as their names: what it listed when it last answered,
    // even while it cannot be reached; empty while never learnt or not listed.
    Q_PROPERTY(QStringList sourceLanguages READ sourceLanguages NOTIFY languagesChanged)
    Q_PROPERTY(QStringList targetLanguages READ targetLanguages NOTIFY languagesChanged)
    // Why the last attempt to learn the languages failed, as a sentence; empty once it succeeds
    // and when another service is chosen.
    Q_PROPERTY(QString languagesProblem READ languagesProblem NOTIFY languagesChanged)

public:
    enum class Stage {
        Idle,
        Connecting,
        Waking,
        Building,
        Queued,
        Translating,
        Done,
        Failed,
        Cancelled
    };
    Q_ENUM(Stage)

    // Which Space: a reference (address or hub id), or the local Space when `local` is set.
    struct Target {
        QString reference;
        LocalSpace* local = nullptr;
        QString token;
        bool operator==(const Target&) const = default;
    };

    explicit TranslationService(QObject* parent = nullptr);
    ~TranslationService() override;

    const Target& target() const { return m_target; }
    // A different target drops the connection at once; the languages shown become the ones the
    // newly chosen service listed when it last answered, if it ever did.
    void setTarget(const Target& target);

    // Translates a recording from one language to another: the translated speech's address
    // and, when the Space gives them, the text and what it heard. Throws a Failure with the cause
    // decided where the failure happened (Cancelled after cancel()).
    virtual QCoro::Task<Translation> translate(gradio::FileValue recording, QString from,
                                               QString to);
    // Ends the running translation at once; the Space is told.
    Q_INVOKABLE virtual void cancel();
    // Learns the service's languages (connecting when need be); languagesChanged follows, with
    // languagesProblem set when they could not be learnt.
    Q_INVOKABLE void loadLanguages();

    Stage stage() const { return m_stage; }
    int queuePosition() const { return m_queuePosition; }
    int queueSize() const { return m_queueSize; }
    double eta() const { return m_eta; }
    QString message() const { return m_message; }
    QString hubStage() const { return m_hubStage; }
    // Why the last translation failed, once Failed.
    Cause failureCause() const { return m_failureCause; }
    // How long a sleeping or building Space may take to wake before the translation gives up,
    // instead of the client's default.
    void setWakeLimit(std::chrono::milliseconds limit) { m_wakeLimit = limit; }
    QString text() const { return m_text; }
    QStringList sourceLanguages() const;
    QStringList targetLanguages() const;
    QString languagesProblem() const { return m_languagesProblem; }
    bool isConnected() const { return m_client != nullptr; }

signals:
    void progressChanged();
    void languagesChanged();
    void connectionSettled();
    void requestSettled();

protected:
    // What the connection's status records and the job's events report, for a service that
    // tells its progress another way.
    void connectionRecord(const QJsonObject& record);
    void setQueue(int position, int size, double eta);
    void setStage(Stage stage, const QString& message = {});

private:
    struct Request;

    QCoro::Task<std::shared_ptr<gradio::Client>> connection();
    QCoro::Task<void> run(std::shared_ptr<Request> request, gradio::FileValue recording,
                          QString from, QString to);
    QCoro::Task<void> fetchLanguages();
    // Keeps what the service named by `service` (a serviceKey) lists.
    void learnEndpoint(const QString& service, const SpeechEndpoint& endpoint);
    void setLanguagesProblem(const QString& problem);
    QString languagesProblemFor(const Failure& failure) const;
    void jobStatus(const QJsonObject& event);
    void settleFailed(const std::shared_ptr<Request>& request);
    void dropConnection();

    Target m_target;
    // Counts changes of target, so that a connection made for an earlier one is not kept.
    quint64 m_generation = 0;
    std::shared_ptr<gradio::Client> m_client;
    bool m_connecting = false;
    std::shared_ptr<Request> m_request;
    // What each service listed when it last answered, by its serviceKey: kept while another
    // one is chosen and while it cannot be reached.
    QHash<QString, SpeechEndpoint> m_learnt;
    QString m_languagesProblem;
    Stage m_stage = Stage::Idle;
    int m_queuePosition = 0;
    int m_queueSize = 0;
    double m_eta = -1;
    QString m_message;
    QString m_hubStage;
    QString m_text;
    Cause m_failureCause = Cause::Unusable;
    std::optional<std::chrono::milliseconds> m_wakeLimit;
    // Requested when the service goes: a connection still waking a Space gives up.
    std::stop_source m_stop;
};
