#include "service/local_space.h"

#include "failure/failure.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <chrono>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

using namespace std::chrono_literals;

// Loading the speech models takes a few seconds on a slow machine; a minute means it hangs.
constexpr auto startLimit = 60s;
constexpr int stopWaitMs = 3000;
constexpr qint64 restartCalmMs = 5000;
constexpr int secretWords = 8;

// 256 bits from the system's source of randomness, as hex.
QString freshSecret() {
    quint32 words[secretWords];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

QString executableName() {
#ifdef Q_OS_WIN
    return QStringLiteral("zarnu-space.exe");
#else
    return QStringLiteral("zarnu-space");
#endif
}

} // namespace

LocalSpace::LocalSpace(QString program, QStringList arguments, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)) {}

LocalSpace::~LocalSpace() {
    stop();
}

QString LocalSpace::findProgram() {
    const QString beside = QCoreApplication::applicationDirPath() + '/' + executableName();
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(ZARNU_BUILD_TREE_SPACE);
}

qint64 LocalSpace::processId() const {
    return m_process ? m_process->processId() : 0;
}

QCoro::Task<QString> LocalSpace::address() {
    // Copies of the member: GCC 12 moves from a member named in co_return.
    QString listening = m_address;
    if (!listening.isEmpty())
        co_return listening;
    QPointer<LocalSpace> self(this);
    start();
    auto settledOrLimit = qCoro(this, &LocalSpace::settled, startLimit);
    const auto settledInTime = co_await settledOrLimit;
    if (!self)
        throw Failure(Cause::Cancelled, QStringLiteral("The app is closing."));
    if (!settledInTime) {
        qWarning().noquote() << "The local Space did not start in time; stopping it.";
        stop();
        throw Failure(Cause::EngineFailed, QStringLiteral("The translation engine on this "
                                                          "computer did not start within a "
                                                          "minute."));
    }
    if (m_address.isEmpty())
        throw Failure(Cause::EngineFailed,
                      QStringLiteral("The translation engine on this computer could not start: ") +
                          QString::fromLocal8Bit(m_errors.trimmed()).section('\n', -1));
    listening = m_address;
    co_return listening;
}

void LocalSpace::restart() {
    if (!m_stopping)
        start();
}

void LocalSpace::start() {
    // One process at a time: a start asked for while one runs or starts is that one.
    if (m_process)
        return;
    m_errors.clear();
    m_address.clear();
    m_stopping = false;
    m_process = new QProcess(this);
    m_secret = freshSecret();
    // A secret the user's environment holds for a Space started by hand is not this one's, and
    // the Space would refuse to start with it there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZARNU_SPACE_SECRET"));
    m_process->setProcessEnvironment(environment);
#ifdef Q_OS_LINUX
    // Should the app itself be killed, its Space goes with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    connect(m_process, &QProcess::readyReadStandardOutput, this, &LocalSpace::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray text = m_process->readAllStandardError();
        m_errors = (m_errors + text).right(4096);
        qWarning().noquote() << QString::fromLocal8Bit(text.trimmed());
    });
    connect(m_process, &QProcess::finished, this, &LocalSpace::finished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_errors = m_process->errorString().toLocal8Bit() + " (" + m_program.toLocal8Bit() + ')';
        m_process->deleteLater();
        m_process = nullptr;
        emit failedToStart(QString::fromLocal8Bit(m_errors));
        emit settled();
    });
    QStringList arguments = m_arguments + QStringList{QStringLiteral("--secret-stdin")};
    if (!m_warmLanguage.isEmpty())
        arguments += {QStringLiteral("--warm-language"), m_warmLanguage};
    m_process->start(m_program, arguments);
    // Through a pipe: unlike the command line and the environment, it is not left where other
    // programs can read it once the Space has taken it, before it serves anything.
    m_process->write(m_secret.toLatin1() + '\n');
    m_process->closeWriteChannel();
}

void LocalSpace::readOutput() {
    while (m_process && m_process->canReadLine()) {
        const QString line = QString::fromLocal8Bit(m_process->readLine()).trimmed();
        const QString prefix = QStringLiteral("listening on ");
        if (m_address.isEmpty() && line.startsWith(prefix)) {
            m_address = line.mid(prefix.size());
            emit listening(m_address);
            emit settled();
        }
    }
}

void LocalSpace::finished(int exitCode, QProcess::ExitStatus status) {
    const bool wasListening = !m_address.isEmpty();
    m_address.clear();
    m_process->deleteLater();
    m_process = nullptr;
    emit ended();
    if (m_stopping)
        return;
    if (!wasListening) {
        if (m_errors.trimmed().isEmpty())
            m_errors = QByteArray("it ended with exit code ") + QByteArray::number(exitCode);
        emit failedToStart(QString::fromLocal8Bit(m_errors.trimmed()).section('\n', -1));
        emit settled();
        return;
    }
    const QString how = status == QProcess::CrashExit
                            ? QStringLiteral("crashed")
                            : QStringLiteral("ended with exit code %1").arg(exitCode);
    if (m_sinceRestart.isValid() && m_sinceRestart.elapsed() < restartCalmMs) {
        qWarning().noquote() << QStringLiteral(
                                    "The local Space %1 again; it starts when it is next needed.")
                                    .arg(how);
        m_sinceRestart.invalidate();
        return;
    }
    qWarning().noquote() << QStringLiteral("The local Space %1; starting it again.").arg(how);
    m_sinceRestart.start();
    start();
}

void LocalSpace::stop() {
    if (!m_process)
        return;
    m_stopping = true;
    QProcess* process = m_process;
    process->terminate();
    if (!process->waitForFinished(stopWaitMs)) {
        process->kill();
        process->waitForFinished(stopWaitMs);
    }
    // finished() has run (or the process never got going): nothing is left to wait for.
    if (m_process == process) {
        m_process = nullptr;
        process->deleteLater();
    }
    m_address.clear();
}
