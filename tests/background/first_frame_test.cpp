#include "background/first_frame.h"

#include <QStringList>
#include <QTest>
#include <memory>

// Start-up work waits for the first frame only while the host awaits one.
class FirstFrameTest : public QObject {
    Q_OBJECT

private slots:
    void runsAtOnceWhenNoFrameIsAwaited() {
        QObject context;
        bool ran = false;
        first_frame::afterwards(&context, [&ran] { ran = true; });
        QVERIFY(ran);
    }

    // What came while the frame was awaited runs when it is shown, in order; what comes after
    // that, and what the waiting work hands on, runs at once; work whose context has gone is
    // dropped.
    void waitsForTheFrameThenRunsInOrder() {
        QObject context;
        auto gone = std::make_unique<QObject>();
        QStringList ran;
        first_frame::await();
        first_frame::afterwards(&context, [&ran, &context] {
            ran << "fonts";
            first_frame::afterwards(&context, [&ran] { ran << "handed on"; });
        });
        first_frame::afterwards(gone.get(), [&ran] { ran << "dropped"; });
        first_frame::afterwards(&context, [&ran] { ran << "token"; });
        gone.reset();
        QVERIFY(ran.isEmpty());

        first_frame::shown();
        QCOMPARE(ran, QStringList({"fonts", "handed on", "token"}));
        first_frame::afterwards(&context, [&ran] { ran << "later"; });
        QCOMPARE(ran.last(), QStringLiteral("later"));
        first_frame::shown();
        QCOMPARE(ran.size(), 4);
    }
};

QTEST_GUILESS_MAIN(FirstFrameTest)
#include "first_frame_test.moc"
