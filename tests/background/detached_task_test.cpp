#include "background/detached_task.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> failLater(bool* started, bool* throwing) {
    *started = true;
    co_await QCoro::sleepFor(10ms);
    *throwing = true;
    throw std::runtime_error("the socket went away");
}

QCoro::Task<> failAtOnce() {
    throw std::logic_error("no endpoint");
    co_return;
}

QCoro::Task<> finishWhen(QTimer* timer, bool* finished) {
    co_await timer;
    *finished = true;
}

} // namespace

// A task that nobody awaits still has its failure written down, whenever it throws.
class DetachedTaskTest : public QObject {
    Q_OBJECT

private slots:
    void failureAfterSuspendingIsLogged() {
        bool started = false;
        bool throwing = false;
        QTest::ignoreMessage(QtCriticalMsg, "Running a job failed: the socket went away");
        startDetached(failLater(&started, &throwing), QStringLiteral("Running a job failed"));
        QVERIFY(started); // it runs at once, without waiting for the event loop
        // The exception is caught within the same resumption that throws it.
        QTRY_VERIFY(throwing);
    }

    void failureBeforeSuspendingIsLogged() {
        QTest::ignoreMessage(QtCriticalMsg, "Looking up failed: no endpoint");
        startDetached(failAtOnce(), QStringLiteral("Looking up failed"));
    }

    // At a program's end, tasks under way are let finish, but a stuck one cannot hold it up.
    void theEndWaitsForTasksUnderWayWithinItsLimit() {
        bool quick = false;
        bool stuck = false;
        QTimer quickUntil;
        quickUntil.setSingleShot(true);
        quickUntil.start(50ms);
        startDetached(finishWhen(&quickUntil, &quick), QStringLiteral("Quick"));
        QTimer stuckUntil;
        stuckUntil.setSingleShot(true);
        stuckUntil.start(1h);
        startDetached(finishWhen(&stuckUntil, &stuck), QStringLiteral("Stuck"));
        QElapsedTimer waited;
        waited.start();
        finishBackgroundWork(500ms);
        QVERIFY(quick);
        QVERIFY(!stuck);
        QVERIFY(waited.elapsed() >= 400);
        // Let go, so that it does not outlive the test.
        stuckUntil.start(0);
        QTRY_VERIFY(stuck);
    }
};

QTEST_GUILESS_MAIN(DetachedTaskTest)
#include "detached_task_test.moc"
