// The cause a job's error status event stands for: the Space's own words are quoted only when
// the Space wrote them; the client's words for a broken or lost job say the connection was lost.
#include "service/job_failure.h"

#include <QTest>

// Hands jobFailure one status event per row and compares the cause and the message of the error it
// gives back. The rows differ in the event's success and queue fields and in its words. The enum
// is declared as a metatype here so that a test table can hold it as a column.
Q_DECLARE_METATYPE(FailureCause)

class JobFailureTest : public QObject {
    Q_OBJECT

private slots:
    void causes_data() {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<FailureCause>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("the Space's words in a queue message")
            << QJsonObject{{"message", "CUDA out of memory."}, {"success", false}}
            << FailureCause::Server << "CUDA out of memory.";
        QTest::newRow("the Space's error over plain HTTP")
            << QJsonObject{{"message", "CUDA out of memory."}, {"queue", false}}
            << FailureCause::Server << "CUDA out of memory.";
        // Carries the same success value as the first row, so the words are what set a full queue
        // apart from the Space's own error.
        QTest::newRow("a full queue")
            << QJsonObject{{"message", "This application is too busy."}, {"success", false}}
            << FailureCause::QueueFull << "This application is too busy.";
        QTest::newRow("a broken connection")
            << QJsonObject{{"message", "Connection errored out."}, {"queue", true}}
            << FailureCause::ConnectionLost << "Connection errored out.";
        QTest::newRow("a job the server lost")
            << QJsonObject{{"message", "The server lost the job before it finished; try again."},
                           {"queue", true}}
            << FailureCause::ConnectionLost
            << "The server lost the job before it finished; try again.";
        // The queue field is false here and in the plain HTTP row above, so that field alone
        // cannot decide between Server and Unusable.
        QTest::newRow("an answer the client cannot read")
            << QJsonObject{{"message", "The reply is not JSON."}, {"queue", false}}
            << FailureCause::Unusable << "The reply is not JSON.";
    }
    void causes() {
        QFETCH(QJsonObject, event);
        QFETCH(FailureCause, cause);
        QFETCH(QString, message);
        const ServiceError error = jobFailure(event);
        QCOMPARE(error.cause(), cause);
        QCOMPARE(error.message(), message);
    }
};

// jobFailure is called directly, without an event loop, so no application object is needed.
QTEST_APPLESS_MAIN(JobFailureTest)
#include "job_failure_test.moc"
