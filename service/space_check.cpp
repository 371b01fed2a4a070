#include "service/space_check.h"

#include "background/detached_task.h"
#include "client/client.h"
#include "service/speech_endpoint.h"

#include <QDebug>
#include <QPointer>

SpaceCheck::SpaceCheck(QObject* parent) : SpaceCheck([] { return QString(); }, parent) {}

SpaceCheck::SpaceCheck(std::function<QString()> token, QObject* parent)
    : QObject(parent), m_token(std::move(token)) {
    m_timeUp.setSingleShot(true);
    connect(&m_timeUp, &QTimer::timeout, this, [this] { settle(m_round, Verdict::Unreachable); });
}

SpaceCheck::~SpaceCheck() {
    m_stop.request_stop();
}

void SpaceCheck::check(const QString& reference) {
    clear();
    const quint64 round = m_round;
    setVerdict(Verdict::Checking);
    m_timeUp.start(m_limit);
    startDetached(probe(round, reference.trimmed(), m_token(), m_stop.get_token()),
                  QStringLiteral("Checking a Space failed"));
}

SpaceCheck::Verdict SpaceCheck::verdictFor(Cause cause) {
    switch (cause) {
    case Cause::Undescribed:
    case Cause::NoSpeechTranslation:
        return Verdict::NoTranslation;
    case Cause::Paused:
        return Verdict::Paused;
    case Cause::Broken:
        return Verdict::Broken;
    default:
        return Verdict::Unreachable;
    }
}

void SpaceCheck::clear() {
    ++m_round;
    m_timeUp.stop();
    m_stop.request_stop();
    m_stop = std::stop_source();
    setVerdict(Verdict::None);
}

QCoro::Task<void> SpaceCheck::probe(quint64 round, QString reference, QString token,
                                    std::stop_token stop) {
    QPointer<SpaceCheck> self(this);
    gradio::ClientOptions options;
    options.hf_token = token;
    options.stop = stop;
    options.wake_limit = m_limit;
    options.status_callback = [self, round](const QJsonObject& record) {
        if (self)
            self->statusRecord(round, record);
    };
    Verdict verdict = Verdict::Offers;
    try {
        const std::shared_ptr<gradio::Client> client = co_await gradio::client(reference, options);
        speechEndpoint(*client);
    } catch (const Failure& failure) {
        qInfo().noquote() << "The Space" << reference << "cannot translate:" << failure.detail();
        verdict = verdictFor(failure.cause());
    }
    if (self)
        self->settle(round, verdict);
}

void SpaceCheck::statusRecord(quint64 round, const QJsonObject& record) {
    if (round != m_round)
        return;
    const QString status = record.value("status").toString();
    // Awake enough to answer the hub: it wakes meanwhile, and the translation waits for it.
    if (status == QLatin1String("sleeping"))
        settle(round, Verdict::Waking);
    else if (status == QLatin1String("building"))
        settle(round, Verdict::Starting);
}

void SpaceCheck::settle(quint64 round, Verdict verdict) {
    if (round != m_round || m_verdict != Verdict::Checking)
        return;
    m_timeUp.stop();
    // The connection has nothing left to find out.
    m_stop.request_stop();
    setVerdict(verdict);
}

void SpaceCheck::setVerdict(Verdict verdict) {
    if (verdict == m_verdict)
        return;
    m_verdict = verdict;
    emit verdictChanged();
}

QString SpaceCheck::verdict() const {
    switch (m_verdict) {
    case Verdict::None:
        return {};
    case Verdict::Checking:
        return QStringLiteral("Checking this Space…");
    case Verdict::Offers:
        return QStringLiteral("This Space offers speech-to-speech translation.");
    case Verdict::Waking:
        return QStringLiteral("This Space was asleep and is waking up; it can translate in a few "
                              "minutes.");
    case Verdict::Starting:
        return QStringLiteral("This Space is starting up; it can translate in a few minutes.");
    case Verdict::NoTranslation:
        return QStringLiteral("This Space offers no speech-to-speech translation; choose "
                              "another.");
    case Verdict::Paused:
        return QStringLiteral("This Space has been paused by its owner; choose another.");
    case Verdict::Broken:
        return QStringLiteral("This Space is broken; choose another.");
    case Verdict::Unreachable:
        break;
    }
    return QStringLiteral("This Space could not be reached; check the address.");
}

bool SpaceCheck::usable() const {
    return m_verdict == Verdict::None || m_verdict == Verdict::Checking ||
           m_verdict == Verdict::Offers || m_verdict == Verdict::Waking ||
           m_verdict == Verdict::Starting;
}
