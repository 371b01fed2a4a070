#pragma once

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <memory>

// One apertium translation mode (such as "eng-spa") kept running between requests: its stages
// run in null-flush mode, so each request is answered as soon as its text is through, and the
// dictionaries are loaded once instead of once a sentence. A pipeline that fails or stalls is
// stopped and started afresh on the next request.
class ApertiumPipeline : public QObject {
    Q_OBJECT

public:
    explicit ApertiumPipeline(QString mode, QObject* parent = nullptr);
    ~ApertiumPipeline() override;

    // Starts the pipeline, if it is not running, and waits until its data is loaded.
    QCoro::Task<> warm();

    // The translation of plain text (one or more sentences). Throws an Internal Failure on failure.
    QCoro::Task<QString> translate(QString text);

Q_SIGNALS:
    void idle();

private:
    QCoro::Task<QByteArray> exchange(QByteArray request);
    QCoro::Task<bool> start();
    void stop();

    QString m_mode;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    bool m_busy = false;
};

// The apertium modes installed on this system, by name (such as "eng-spa").
QSet<QString> installedApertiumModes();

// Text in apertium's stream format, where its reserved characters are escaped, and back.
QByteArray apertiumEscape(const QString& text);
QString apertiumUnescape(const QByteArray& stream);
