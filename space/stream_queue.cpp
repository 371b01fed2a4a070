/*
 * Runs queued jobs for clients that listen on server-sent event streams. A StreamJob reports
 * through deliver(), which picks the job's own stream, its session's stream, or a list that waits
 * for one to open. The JobQueue decides when a job starts, and finished() takes it out of the
 * queue, the job table and its session. A job can be cancelled while its process() coroutine
 * waits, so m_state, m_engineFree and m_running record how far it has come and who may delete it.
 */
#include "space/stream_queue.h"

#include "background/detached_task.h"
#include "space/app_description.h"
#include "space/generation.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

using Status = HttpStatus;

HttpResponse detail(const QString& text, Status status) {
    return HttpResponse(QJsonObject{{"detail", text}}, status);
}

HttpResponse queueFull() {
    return detail(QStringLiteral("Queue is full."), Status::ServiceUnavailable);
}

} // namespace

StreamJob::StreamJob(StreamQueue& owner, QString eventId, QString sessionHash, int fnIndex)
    : m_owner(owner), m_eventId(std::move(eventId)), m_sessionHash(std::move(sessionHash)),
      m_fnIndex(fnIndex) {
    m_patience.setSingleShot(true);
    connect(&m_patience, &QTimer::timeout, this,
            [this] { cancel(QStringLiteral("The client took too long to send the job's data.")); });
}

// Comes before joined() when the data arrives with the request, and after it when the job had to
// ask. Only in the second case is the job marked ready here; in the first it has no place in the
// queue yet, and joined() does it.
void StreamJob::setData(QJsonArray data) {
    m_data = std::move(data);
    m_hasData = true;
    if (m_state != State::AwaitingData)
        return;
    m_patience.stop();
    m_state = State::Ready;
    m_owner.m_queue.ready(this);
}

void StreamJob::joined() {
    if (m_hasData) {
        // Set before ready(), which may run process() at once and move the state on.
        m_state = State::Ready;
        m_owner.m_queue.ready(this);
        return;
    }
    // Asked now rather than at its turn: a job whose client is slow to answer, or never does,
    // then holds up no other.
    m_state = State::AwaitingData;
    send({{"msg", "send_data"}});
    m_patience.start(m_owner.m_timing.answer);
}

// The job's own run is counted: with an average of 2, rank 0 in a queue of 3 gives a rank_eta of 2
// and a queue_eta of 6.
void StreamJob::queued(int rank, int size) {
    m_queueSize = size;
    const double average = m_owner.m_runner.averageDuration();
    send({
        {"msg", "estimation"},
        {"rank", rank},
        {"queue_size", size},
        {"rank_eta", average * (rank + 1)},
        {"avg_event_process_time", average},
        {"avg_event_concurrent_process_time", average},
        {"queue_eta", average * size},
    });
}

void StreamJob::start() {
    startDetached(process(), QStringLiteral("Answering a streamed job failed"));
}

void StreamJob::cancel(const QString& reason) {
    // A timeout, a client's leaving, a cancel request and the sweep of sessions can meet on one
    // job. Once it is done the later ones change nothing; until then a later one replaces the
    // reason.
    if (m_state == State::Done)
        return;
    m_cancelled = true;
    m_cancelReason = reason;
    // A job that is only giving out its steps, or has not started, completes now and frees its
    // place. One whose engine work is under way gives up its place too, unless another
    // abandoned job's work still runs; then it completes when its own work is done.
    if (m_state != State::Processing || m_engineFree || m_owner.m_queue.abandon(this))
        complete({false, QJsonObject{{"error", reason}}});
}

QCoro::Task<> StreamJob::process() {
    m_patience.stop();
    m_state = State::Processing;
    // While this is set, finished() and the queue's destructor leave the object in place, because
    // the coroutine still touches it when it resumes.
    m_running = true;
    announceStart();
    const JobOutcome outcome = co_await m_owner.m_runner.run(m_fnIndex, m_data);
    if (m_state == State::Done)
        m_owner.m_queue.abandonedEnded(); // cancelled while the engine worked for it
    m_engineFree = true;
    if (!m_cancelled)
        co_await generateSteps(
            outcome, m_owner.m_timing.pace,
            [this](const QJsonArray& outputs) { generated(outputs); },
            [this] { return m_cancelled; });
    // Cleared before complete(), so that finished() may delete the job. If the state is Done
    // already, finished() saw it running and left the deletion to the branch below. If it is
    // cancelled but not done, abandon() had refused, and the client now gets the reason in place
    // of the engine's result.
    m_running = false;
    if (m_state == State::Done)
        deleteLater(); // cancelled while giving out its steps: completed already
    else if (m_cancelled)
        complete({false, QJsonObject{{"error", m_cancelReason}}});
    else
        complete(outcome);
}

void StreamJob::announceStart() {
    send({{"msg", "process_starts"},
          {"rank", m_queueSize},
          {"eta", m_owner.m_runner.averageDuration()}});
}

void StreamJob::generated(const QJsonArray& outputs) {
    QJsonArray data = outputs;
    // From sse_v2 on, the first step carries the full outputs and later ones hold, for each
    // output, its edits against the step before. A step must not have more outputs than the last
    // one, since both lists are read at the same index.
    if (sendsEdits(m_owner.m_protocol) && m_lastOutputs) {
        data = QJsonArray();
        for (qsizetype i = 0; i < outputs.size(); ++i)
            data.append(outputEdits(m_lastOutputs->at(i), outputs.at(i)));
    }
    // The full outputs are kept and not the edits, as the next step is compared with them.
    m_lastOutputs = outputs;
    send({{"msg", "process_generating"},
          {"success", true},
          {"output", QJsonObject{{"data", data}, {"is_generating", true}}}});
}

void StreamJob::complete(const JobOutcome& outcome) {
    m_patience.stop();
    m_state = State::Done;
    // The result must go out before finished(), which can end the stream and drop the session.
    send({{"msg", "process_completed"}, {"success", outcome.success}, {"output", outcome.output}});
    m_owner.finished(*this);
}

void StreamJob::send(QJsonObject message) {
    // A session's stream can carry several jobs at once, and this id tells the client which one a
    // message belongs to.
    message.insert("event_id", m_eventId);
    m_owner.deliver(*this, message);
}

StreamQueue::StreamQueue(SpaceProtocol protocol, JobQueue& queue, TranslationRunner& runner,
                         Timing timing, QObject* parent)
    : QObject(parent), m_protocol(protocol), m_queue(queue), m_runner(runner), m_timing(timing) {
    // Looked at twice in a client's time (a session goes within one and a half of it), and no
    // more than 20 times a second.
    m_unclaimed.setInterval(
        std::max<std::chrono::milliseconds>(timing.answer / 2, std::chrono::milliseconds(50)));
    // With an answer time of 5000 ms the timer fires every 2500 ms, so a session goes between
    // about 5000 and 7500 ms after its first held message.
    connect(&m_unclaimed, &QTimer::timeout, this, &StreamQueue::dropUnclaimedSessions);
    m_unclaimed.start();
}

StreamQueue::~StreamQueue() {
    for (StreamJob* job : std::as_const(m_jobs)) {
        m_queue.finish(job);
        // One still running keeps its object: its coroutine could otherwise resume into nothing.
        if (!job->isRunning())
            delete job;
    }
}

// Sixteen hex digits, padded with zeros, and then a running count: the first id ends in 1 and has
// 17 characters. The count keeps ids distinct even if two random parts were the same.
QString StreamQueue::nextEventId() {
    return QStringLiteral("%1%2")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(++m_counter);
}

StreamJob* StreamQueue::find(const QString& eventId) const {
    return m_jobs.value(eventId);
}

void StreamQueue::openJobStream(const HttpRequest& request, HttpResponder&& responder) {
    const QUrlQuery& query = request.query;
    bool isNumber = false;
    const int fnIndex = query.queryItemValue(QStringLiteral("fn_index")).toInt(&isNumber);
    const QString sessionHash = query.queryItemValue(QStringLiteral("session_hash"));
    if (sessionHash.isEmpty()) {
        responder.write(detail(QStringLiteral("Session hash not found."), Status::BadRequest));
        return;
    }
    if (!isNumber || app_description::inputCount(fnIndex) == 0) {
        responder.write(
            detail(QStringLiteral("There is no endpoint with this fn_index."), Status::BadRequest));
        return;
    }
    if (m_queue.isFull()) {
        responder.write(queueFull());
        return;
    }
    auto* job = new StreamJob(*this, nextEventId(), sessionHash, fnIndex);
    auto* stream = new EventStream(std::move(responder), m_timing.heartbeat, job);
    // The stream is set before the job joins; otherwise deliver() would put its first messages
    // aside for a session that this protocol never opens.
    job->setStream(stream);
    m_jobs.insert(job->eventId(), job);
    // A client that leaves gives up its place, or stops its running job.
    connect(stream, &EventStream::gone, job,
            [job] { job->cancel(QStringLiteral("The client left.")); });
    m_queue.join(job);
    job->joined();
}

HttpResponse StreamQueue::receiveData(const QJsonObject& body) {
    StreamJob* job = find(body[QLatin1String("event_id")].toString());
    // A wrong session hash gets the same answer as an unknown id, so a client can only feed jobs
    // of a session whose hash it knows.
    if (!job || job->sessionHash() != body[QLatin1String("session_hash")].toString())
        return detail(QStringLiteral("Event not found."), Status::NotFound);
    if (!body[QLatin1String("data")].isArray())
        return detail(QStringLiteral("Expected a JSON object with a \"data\" list."),
                      Status::BadRequest);
    job->setData(body[QLatin1String("data")].toArray());
    return HttpResponse(QJsonObject{{"success", true}});
}

HttpResponse StreamQueue::join(const QJsonObject& body) {
    const QString sessionHash = body[QLatin1String("session_hash")].toString();
    if (sessionHash.isEmpty())
        return detail(QStringLiteral("Session hash not found."), Status::BadRequest);
    const QJsonValue fnIndex = body[QLatin1String("fn_index")];
    if (!fnIndex.isDouble() || app_description::inputCount(fnIndex.toInt()) == 0)
        return detail(QStringLiteral("There is no endpoint with this fn_index."),
                      Status::BadRequest);
    if (!body[QLatin1String("data")].isArray())
        return detail(QStringLiteral("Expected a JSON object with a \"data\" list."),
                      Status::BadRequest);
    if (m_queue.isFull())
        return queueFull();
    auto* job = new StreamJob(*this, nextEventId(), sessionHash, fnIndex.toInt());
    // Given before joined(), which then finds the data and marks the job ready without asking for
    // it.
    job->setData(body[QLatin1String("data")].toArray());
    m_jobs.insert(job->eventId(), job);
    // The first job of a session creates its entry here, so a client has to join before it can
    // open the stream.
    m_sessions[sessionHash].jobs.append(job);
    const QString eventId = job->eventId();
    m_queue.join(job);
    job->joined(); // may start and even finish the job at once
    return HttpResponse(QJsonObject{{"event_id", eventId}});
}

void StreamQueue::openSessionStream(const HttpRequest& request, HttpResponder&& responder) {
    const QString sessionHash = request.query.queryItemValue(QStringLiteral("session_hash"));
    const auto found = m_sessions.find(sessionHash);
    if (found == m_sessions.end()) {
        responder.write(detail(QStringLiteral("Session not found."), Status::NotFound));
        return;
    }
    Session& session = *found;
    if (session.stream)
        session.stream->end(); // a client has one stream per session: the newest wins
    auto* stream = new EventStream(std::move(responder), m_timing.heartbeat, this);
    session.stream = stream;
    connect(stream, &EventStream::gone, stream, &QObject::deleteLater);
    // Messages held since the job joined go out first, in their order, and the list is left empty.
    for (const QJsonObject& message : std::exchange(session.undelivered, {}))
        stream->send(message);
    // The jobs may have ended before the stream opened; then it closes right after the held
    // messages. This can erase the session, so the reference to it is not used afterwards.
    closeIfIdle(sessionHash);
}

// An unknown id or a wrong session changes nothing and still answers success, so cancelling a job
// that has just ended is no error.
HttpResponse StreamQueue::cancel(const QJsonObject& body) {
    StreamJob* job = find(body[QLatin1String("event_id")].toString());
    if (job && job->sessionHash() == body[QLatin1String("session_hash")].toString())
        job->cancel(QStringLiteral("The job was cancelled."));
    return HttpResponse(QJsonObject{{"success", true}});
}

void StreamQueue::deliver(StreamJob& job, const QJsonObject& message) {
    if (job.stream()) {
        job.stream()->send(message);
        return;
    }
    Session& session = m_sessions[job.sessionHash()];
    if (session.stream && session.stream->isOpen()) {
        session.stream->send(message);
        return;
    }
    // The time counts from the oldest held message, so further messages do not lengthen a
    // session's life.
    if (session.undelivered.isEmpty())
        session.unclaimedSince = std::chrono::steady_clock::now();
    session.undelivered.append(message);
}

void StreamQueue::finished(StreamJob& job) {
    m_queue.finish(&job);
    m_jobs.remove(job.eventId());
    if (!job.isRunning())
        job.deleteLater(); // a running one goes once its coroutine is over
    if (EventStream* stream = job.stream()) {
        // Cut off first, so that ending the stream is not taken for the client's leaving.
        stream->disconnect(&job);
        stream->end();
        return;
    }
    const auto found = m_sessions.find(job.sessionHash());
    if (found == m_sessions.end())
        return;
    found->jobs.removeAll(&job);
    closeIfIdle(job.sessionHash());
}

// Ends a session's stream once no job is left in it. A later join with the same hash starts a new
// session.
void StreamQueue::closeIfIdle(const QString& sessionHash) {
    const auto found = m_sessions.find(sessionHash);
    if (found == m_sessions.end() || !found->jobs.isEmpty())
        return;
    if (!found->stream)
        return; // its messages wait for the client's stream
    if (m_protocol == SpaceProtocol::SseV3)
        found->stream->send({{"msg", "close_stream"}});
    found->stream->end();
    m_sessions.erase(found);
}

void StreamQueue::dropUnclaimedSessions() {
    const auto cutoff = std::chrono::steady_clock::now() - m_timing.answer;
    QStringList unclaimed;
    for (auto session = m_sessions.cbegin(); session != m_sessions.cend(); ++session) {
        // A session goes only if messages have waited the full answer time and no open stream can
        // take them.
        if (!session->undelivered.isEmpty() && session->unclaimedSince <= cutoff &&
            !(session->stream && session->stream->isOpen()))
            unclaimed.append(session.key());
    }
    // The hashes are gathered first because cancelling can add or erase sessions, which would
    // upset the loop above. The jobs are likewise walked in a copy, as finished() takes them out
    // of the session's own list.
    for (const QString& sessionHash : std::as_const(unclaimed)) {
        // A job whose engine work cannot be given up yet ends later, into a session of its own
        // that goes the same way.
        for (StreamJob* job : m_sessions.value(sessionHash).jobs)
            job->cancel(QStringLiteral("The client did not open the session's stream."));
        // Removed last, since the cancelled jobs may just have left their final messages in it.
        m_sessions.remove(sessionHash);
    }
}
