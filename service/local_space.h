#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The app's own Space: a `zarnu-space` process on a free loopback port, started when it is
// first needed, started again when it dies, and stopped when the application quits.
class LocalSpace : public QObject {
    Q_OBJECT

public:
    LocalSpace(QString program, QStringList arguments, QObject* parent = nullptr);
    ~LocalSpace() override;

    // Where the offline engine's Space is: beside the app's executable, or in the build tree.
    static QString findProgram();

    // Its address ("http://127.0.0.1:PORT/"), once it listens; starts it when it is not
    // running. Throws an EngineFailed Failure when it cannot start.
    QCoro::Task<QString> address();
    // Starts the process again after it ended by itself (not after stop()), at once instead of
    // when it is next needed, unless it runs or is starting already.
    void restart();
    // Ends the process, waiting a moment for it to go.
    void stop();
    // The target language whose translator the process loads as it starts, ready for the first
    // request; taken at the next start.
    void setWarmLanguage(const QString& language) { m_warmLanguage = language; }

    bool isRunning() const { return !m_address.isEmpty(); }
    // The secret every request to the running process must carry: made afresh at each start and
    // handed over on its standard input, never on its command line or in its environment.
    const QString& secret() const { return m_secret; }
    qint64 processId() const;

signals:
    // The process listens at `address`, after a start or a restart.
    void listening(const QString& address);
    // Starting failed; `reason` says why in words.
    void failedToStart(const QString& reason);
    // Either of the two above.
    void settled();
    // The process has ended, whatever the reason; an address given out before is gone.
    void ended();

private:
    // Starts the process unless it runs or is starting.
    void start();
    void readOutput();
    void finished(int exitCode, QProcess::ExitStatus status);

    QString m_program;
    QStringList m_arguments;
    QString m_warmLanguage;
    QProcess* m_process = nullptr;
    QString m_address;
    QString m_secret;
    QByteArray m_errors;
    bool m_stopping = false;
    // When the last restart after a death began: a second death soon after is not restarted
    // at once, so a Space that keeps failing does not spin.
    QElapsedTimer m_sinceRestart;
};
