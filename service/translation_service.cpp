#include "service/translation_service.h"

#include "background/detached_task.h"
#include "client/client.h"
#include "service/local_space.h"

#include <QCoroSignal>
#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

// One translation: settled once it has its translation or its failure, or is cancelled.
struct TranslationService::Request {
    bool settled = false;
    bool cancelled = false;
    std::optional<Translation> translation;
    std::optional<Failure> failure;
    std::shared_ptr<gradio::Job> job;
};

namespace {

QStringList namesOf(const QList<LanguageChoice>& choices) {
    QStringList names;
    for (const LanguageChoice& choice : choices)
        names.append(choice.name);
    return names;
}

using namespace std::chrono_literals;

// How long after a job's connection broke the local Space's process may take to be seen ending:
// the two are noticed separately, in either order.
constexpr auto endNoticeLimit = 3s;

// Which service a target names, for the languages learnt from it: the token does not change it.
QString serviceKey(const TranslationService::Target& target) {
    return target.local ? QStringLiteral("local") : target.reference.trimmed();
}

// Whether the local Space's process that ran a job (`process`) has ended, now or within a
// moment.
QCoro::Task<bool> processEnded(QPointer<LocalSpace> space, qint64 process) {
    if (!space)
        co_return false;
    if (space->processId() != process)
        co_return true;
    auto endedOrLimit = qCoro(space.data(), &LocalSpace::ended, endNoticeLimit);
    const auto ended = co_await endedOrLimit;
    co_return ended.has_value();
}

// The stored language a service does not list: the job would only fail on the Space.
void checkOffered(const QList<LanguageChoice>& choices, const QString& name, const char* role) {
    if (choices.isEmpty())
        return;
    for (const LanguageChoice& choice : choices)
        if (choice.name == name)
            return;
    throw Failure(Cause::Unsupported,
                  QStringLiteral("This service does not translate %1 %2; choose another language "
                                 "in the settings.")
                      .arg(QLatin1String(role), name));
}

// The translated speech's address for a player that sends no headers of its own: the local
// Space takes its secret from the address of a download as well.
QString withSecret(const QString& address, const QString& secret) {
    QUrl url(address);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("token"), secret);
    url.setQuery(query);
    return url.toString();
}

} // namespace

TranslationService::TranslationService(QObject* parent) : QObject(parent) {}

TranslationService::~TranslationService() {
    // Nobody is left to hear the answer: the connection stops waking the Space, and the Space
    // stops the job under way.
    m_stop.request_stop();
    if (m_request && !m_request->settled && m_request->job) {
        // Settled first, so that the job's last event reports nothing to this half-gone service.
        m_request->settled = true;
        startDetached(m_request->job->cancel(), QStringLiteral("Cancelling the job failed"));
    }
}

void TranslationService::setTarget(const Target& target) {
    if (target == m_target)
        return;
    if (m_target.local)
        disconnect(m_target.local, nullptr, this, nullptr);
    const QStringList sources = sourceLanguages();
    const QStringList targets = targetLanguages();
    const bool otherService = serviceKey(target) != serviceKey(m_target);
    m_target = target;
    ++m_generation;
    dropConnection();
    // A local Space that has ended takes its connection with it; when it comes back it listens
    // on another port.
    if (m_target.local)
        connect(m_target.local, &LocalSpace::ended, this, [this] { dropConnection(); });
    if (otherService && !m_languagesProblem.isEmpty())
        setLanguagesProblem(QString());
    else if (sourceLanguages() != sources || targetLanguages() != targets)
        emit languagesChanged();
}

void TranslationService::dropConnection() {
    m_client.reset();
}

QStringList TranslationService::sourceLanguages() const {
    const auto learnt = m_learnt.constFind(serviceKey(m_target));
    return learnt == m_learnt.cend() ? QStringList() : namesOf(learnt->sourceLanguages);
}

QStringList TranslationService::targetLanguages() const {
    const auto learnt = m_learnt.constFind(serviceKey(m_target));
    return learnt == m_learnt.cend() ? QStringList() : namesOf(learnt->targetLanguages);
}

QCoro::Task<std::shared_ptr<gradio::Client>> TranslationService::connection() {
    QPointer<TranslationService> self(this);
    // One connection attempt at a time: later callers share its outcome.
    while (m_connecting) {
        co_await qCoro(this, &TranslationService::connectionSettled);
        if (!self)
            throw Failure(Cause::Cancelled, QStringLiteral("The app is closing."));
    }
    if (m_client) {
        std::shared_ptr<gradio::Client> kept = m_client;
        co_return kept;
    }
    m_connecting = true;
    const quint64 generation = m_generation;
    const Target target = m_target;
    std::shared_ptr<gradio::Client> made;
    std::optional<Failure> failure;
    try {
        QString reference = target.reference;
        if (target.local)
            reference = co_await target.local->address();
        if (reference.trimmed().isEmpty())
            throw Failure(Cause::NothingChosen, QStringLiteral("No Space is chosen: type its "
                                                               "address under \"Other Space…\" "
                                                               "in the settings."));
        gradio::ClientOptions options;
        options.hf_token = target.local ? target.local->secret() : target.token;
        options.stop = m_stop.get_token();
        if (m_wakeLimit)
            options.wake_limit = m_wakeLimit;
        options.status_callback = [self](const QJsonObject& record) {
            if (self)
                self->connectionRecord(record);
        };
        made = co_await gradio::client(reference, options);
    } catch (const Failure& error) {
        failure = error;
    } catch (const std::exception& error) {
        // Not one of the failures the layers below name: the connection still settles.
        failure = Failure(Cause::Unreachable, QString::fromUtf8(error.what()));
    }
    if (!self)
        throw Failure(Cause::Cancelled, QStringLiteral("The app is closing."));
    m_connecting = false;
    if (made && generation == m_generation)
        m_client = made;
    emit connectionSettled();
    if (!made)
        throw *failure;
    co_return made;
}

void TranslationService::connectionRecord(const QJsonObject& record) {
    const QString status = record.value("status").toString();
    const bool waking = status == QLatin1String("sleeping");
    if (!waking && status != QLatin1String("building"))
        return;
    m_hubStage = record.value("detail").toString();
    setStage(waking ? Stage::Waking : Stage::Building, record.value("message").toString());
}

void TranslationService::learnEndpoint(const QString& service, const SpeechEndpoint& endpoint) {
    const QStringList sources = sourceLanguages();
    const QStringList targets = targetLanguages();
    m_learnt.insert(service, endpoint);
    if (service != serviceKey(m_target))
        return;
    if (!m_languagesProblem.isEmpty())
        setLanguagesProblem(QString());
    else if (sourceLanguages() != sources || targetLanguages() != targets)
        emit languagesChanged();
}

void TranslationService::setLanguagesProblem(const QString& problem) {
    m_languagesProblem = problem;
    emit languagesChanged();
}

QString TranslationService::languagesProblemFor(const Failure& failure) const {
    const bool known = m_learnt.contains(serviceKey(m_target));
    switch (failure.cause()) {
    case Cause::NothingChosen:
    case Cause::Undescribed:
    case Cause::NoSpeechTranslation:
        // The detail is a sentence for the user: no Space chosen, or none that translates speech.
        return failure.detail();
    case Cause::EngineFailed:
        return known ? QStringLiteral("The translator on this computer could not start; these are "
                                      "the languages it offered when it last ran.")
                     : QStringLiteral("The translator on this computer could not start, so the "
                                      "languages it offers are not known.");
    default:
        return known ? QStringLiteral("The translation service could not be reached; these are "
                                      "the languages it offered when it last answered.")
                     : QStringLiteral("The translation service could not be reached, so the "
                                      "languages it offers are not known.");
    }
}

void TranslationService::loadLanguages() {
    startDetached(fetchLanguages(), QStringLiteral("Learning the service's languages failed"));
}

QCoro::Task<void> TranslationService::fetchLanguages() {
    QPointer<TranslationService> self(this);
    const quint64 generation = m_generation;
    const QString service = serviceKey(m_target);
    try {
        const std::shared_ptr<gradio::Client> client = co_await connection();
        if (self && client == m_client)
            learnEndpoint(service, speechEndpoint(*client));
    } catch (const Failure& failure) {
        // The pickers keep what they showed; a translation would report the same failure.
        qWarning().noquote() << "The service's languages could not be learnt:" << failure.detail();
        if (self && generation == m_generation)
            setLanguagesProblem(languagesProblemFor(failure));
    }
}

QCoro::Task<Translation> TranslationService::translate(gradio::FileValue recording, QString from,
                                                       QString to) {
    QPointer<TranslationService> self(this);
    if (m_request && !m_request->settled)
        throw Failure(Cause::Busy, QStringLiteral("A translation is already under way."));
    auto request = std::make_shared<Request>();
    m_request = request;
    m_text.clear();
    setStage(Stage::Connecting);
    startDetached(run(request, std::move(recording), std::move(from), std::move(to)),
                  QStringLiteral("A translation failed"));
    if (!request->settled) {
        // Settled by the run or by cancel(), whichever comes first.
        while (self && !request->settled)
            co_await qCoro(this, &TranslationService::requestSettled);
    }
    if (request->cancelled)
        throw Failure(Cause::Cancelled, QStringLiteral("The translation was cancelled."));
    if (!request->translation)
        throw *request->failure;
    Translation translation = *request->translation;
    co_return translation;
}

QCoro::Task<void> TranslationService::run(std::shared_ptr<Request> request,
                                          gradio::FileValue recording, QString from, QString to) {
    QPointer<TranslationService> self(this);
    const QPointer<LocalSpace> local(m_target.local);
    const QString service = serviceKey(m_target);
    // The local Space's process the job went to.
    qint64 localProcess = 0;
    try {
        const std::shared_ptr<gradio::Client> client = co_await connection();
        if (!self || request->settled)
            co_return;
        // A kept connection to the local Space is dropped when its process ends: this is the
        // secret of the process it reaches.
        const QString localSecret = local ? local->secret() : QString();
        localProcess = local ? local->processId() : 0;
        const SpeechEndpoint endpoint = speechEndpoint(*client);
        learnEndpoint(service, endpoint);
        checkOffered(endpoint.sourceLanguages, from, "from");
        checkOffered(endpoint.targetLanguages, to, "into");
        const QVariantList inputs = endpoint.inputs(recording, from, to);
        const std::function<void(gradio::Job&)> observe = [self, request](gradio::Job& job) {
            request->job = job.shared_from_this();
            job.on("status", [self](const QJsonObject& event) {
                if (self)
                    self->jobStatus(event);
            });
        };
        setStage(Stage::Translating);
        // Named: GCC 12 mishandles temporaries inside the awaited expression.
        const QVariant endpointName = endpoint.name;
        const QJsonObject result = co_await client->predict(endpointName, inputs, observe);
        request->translation = readTranslation(result, endpoint.recognisedOutput);
        if (!localSecret.isEmpty())
            request->translation->speech = withSecret(request->translation->speech, localSecret);
    } catch (const Failure& failure) {
        request->failure = failure;
    } catch (const std::exception& error) {
        // Not one of the failures the layers below name: the translation still ends cleanly.
        request->failure = Failure(Cause::Unusable, QString::fromUtf8(error.what()));
    }
    request->job.reset();
    if (!self || request->settled)
        co_return;
    if (!request->translation && localProcess != 0 && request->failure &&
        request->failure->cause() == Cause::ConnectionLost) {
        // Named: GCC 12 mishandles temporaries inside the awaited expression.
        auto ending = processEnded(local, localProcess);
        const bool ended = co_await ending;
        if (!self || request->settled)
            co_return;
        if (ended && local) {
            request->failure =
                Failure(Cause::EngineStopped, QStringLiteral("The local Space ended during the "
                                                             "job: ") +
                                                  request->failure->detail());
            // Once its own handling of the end has run, which may have started it already.
            QMetaObject::invokeMethod(local.data(), &LocalSpace::restart, Qt::QueuedConnection);
        }
    }
    if (!request->translation) {
        // The next translation starts from a fresh connection.
        dropConnection();
        settleFailed(request);
        co_return;
    }
    request->settled = true;
    m_text = request->translation->text;
    setStage(Stage::Done);
    emit requestSettled();
}

void TranslationService::settleFailed(const std::shared_ptr<Request>& request) {
    request->settled = true;
    m_failureCause = request->failure->cause();
    setStage(Stage::Failed, request->failure->detail());
    emit requestSettled();
}

void TranslationService::cancel() {
    const std::shared_ptr<Request> request = m_request;
    if (!request || request->settled)
        return;
    request->settled = true;
    request->cancelled = true;
    if (request->job)
        startDetached(request->job->cancel(), QStringLiteral("Cancelling the job failed"));
    setStage(Stage::Cancelled);
    emit requestSettled();
}

void TranslationService::jobStatus(const QJsonObject& event) {
    if (!m_request || m_request->settled)
        return;
    const QString stage = event.value("stage").toString();
    if (stage == QLatin1String("generating")) {
        setStage(Stage::Translating);
        return;
    }
    if (stage != QLatin1String("pending"))
        return;
    // An estimation carries the place in line and an "eta" (maybe null); the start of
    // processing carries position 0 without one; progress reports carry neither.
    if (event.contains("eta") && event.value("position").isDouble()) {
        setQueue(event.value("position").toInt() + 1, event.value("size").toInt(),
                 event.value("eta").toDouble(-1));
    } else if (event.contains("position") || event.contains("progress_data") ||
               !event.value("queue").toBool()) {
        setStage(Stage::Translating);
    } else {
        setStage(Stage::Queued);
    }
}

void TranslationService::setQueue(int position, int size, double eta) {
    m_queuePosition = position;
    m_queueSize = size;
    m_eta = eta;
    setStage(Stage::Queued);
}

void TranslationService::setStage(Stage stage, const QString& message) {
    if (stage != Stage::Waking && stage != Stage::Building)
        m_hubStage.clear();
    if (stage != Stage::Queued) {
        m_queuePosition = 0;
        m_queueSize = 0;
        m_eta = -1;
    }
    if (stage == m_stage && message == m_message && stage != Stage::Queued)
        return;
    m_stage = stage;
    m_message = message;
    emit progressChanged();
}
