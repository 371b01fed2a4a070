#include "space/offline/apertium_pipeline.h"

#include "space/engine.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

const QString modesDir = QStringLiteral("/usr/share/apertium/modes/");
const QString modeSuffix = QStringLiteral(".mode");

// Loading the larger pairs takes several seconds on a busy machine; after that an answer takes
// milliseconds. A pipeline silent for this long is taken as stuck.
constexpr qint64 answerLimitMs = 60'000;
constexpr int pollMs = 200;

// Kept out of the coroutines below: GCC 12 mishandles braced initialiser lists inside one.
QStringList nullFlushModeArguments(const QString& modeFile) {
    return {QStringLiteral("-z"), modeFile};
}

// The pipeline script runs with the mode's name as $0, "-n" as $1 (unknown words unmarked) and
// no extra tagger option as $2.
QStringList shellArguments(const QString& script, const QString& mode) {
    return {QStringLiteral("-c"), script, mode, QStringLiteral("-n"), QString()};
}

} // namespace

QSet<QString> installedApertiumModes() {
    QSet<QString> modes;
    for (const QFileInfo& file : QDir(modesDir).entryInfoList({QLatin1Char('*') + modeSuffix},
                                                              QDir::Files | QDir::Readable))
        modes.insert(file.completeBaseName());
    return modes;
}

QByteArray apertiumEscape(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (QByteArrayView("[]^$/\\@<>{}*#+~").contains(c))
            out += '\\';
        out += c;
    }
    return out;
}

QString apertiumUnescape(const QByteArray& stream) {
    QByteArray out;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (stream[i] == '\\' && i + 1 < stream.size())
            ++i;
        out += stream[i];
    }
    return QString::fromUtf8(out).simplified();
}

ApertiumPipeline::ApertiumPipeline(QString mode, QObject* parent)
    : QObject(parent), m_mode(std::move(mode)) {}

ApertiumPipeline::~ApertiumPipeline() {
    stop();
}

QCoro::Task<> ApertiumPipeline::warm() {
    try {
        co_await translate(QString());
    } catch (const Failure&) {
        // The next request starts it again and reports what goes wrong then.
    }
}

QCoro::Task<QString> ApertiumPipeline::translate(QString text) {
    // Each request has the pipeline to itself: answers are told apart only by their order.
    while (m_busy)
        co_await qCoro(this, &ApertiumPipeline::idle);
    m_busy = true;
    QByteArray answer;
    std::optional<Failure> failure;
    try {
        answer = co_await exchange(apertiumEscape(text) + "\n" + '\0');
    } catch (const Failure& error) {
        failure = error;
    }
    m_busy = false;
    Q_EMIT idle();
    if (failure)
        throw *failure;
    co_return apertiumUnescape(answer);
}

QCoro::Task<bool> ApertiumPipeline::start() {
    const QString modeFile = modesDir + m_mode + modeSuffix;
    if (!QFileInfo(modeFile).isFile())
        co_return false;
    // apertium-wblank-mode turns the installed mode into a shell pipeline with every stage in
    // null-flush mode.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    co_await qCoro(writer).start(QStringLiteral("apertium-wblank-mode"),
                                 nullFlushModeArguments(modeFile));
    if (!co_await qCoro(writer).waitForFinished(10'000) ||
        writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        co_return false;
    const QString script = QString::fromUtf8(writer.readAllStandardOutput());

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("bash"), shellArguments(script, m_mode));
    if (!co_await qCoro(*m_process).waitForStarted(10'000)) {
        stop();
        co_return false;
    }
    co_return true;
}

void ApertiumPipeline::stop() {
    if (!m_process)
        return;
    // The first stage ends when its input closes, and each later one when its input does.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(1000))
        m_process->kill();
    m_process.reset();
    m_pending.clear();
}

QCoro::Task<QByteArray> ApertiumPipeline::exchange(QByteArray request) {
    if (!m_process && !co_await start())
        throw Failure(
            Cause::Internal,
            QStringLiteral("The apertium mode %1 is not installed or cannot run.").arg(m_mode));
    m_process->write(request);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        m_pending += m_process->readAllStandardOutput();
        const qsizetype end = m_pending.indexOf('\0');
        if (end >= 0) {
            const QByteArray answer = m_pending.left(end);
            m_pending.remove(0, end + 1);
            co_return answer;
        }
        if (m_process->state() != QProcess::Running || waited.elapsed() > answerLimitMs) {
            const bool stalled = m_process->state() == QProcess::Running;
            stop();
            throw Failure(
                Cause::Internal,
                stalled ? QStringLiteral("The apertium mode %1 stopped answering.").arg(m_mode)
                        : QStringLiteral("The apertium mode %1 ended unexpectedly.").arg(m_mode));
        }
        co_await qCoro(*m_process).waitForReadyRead(pollMs);
    }
}
