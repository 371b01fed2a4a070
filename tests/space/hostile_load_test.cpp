// The local Space under loads a stray program or a careless client could put on it: joins whose
// messages nobody comes for, jobs that never send their data, connections that idle or dribble,
// uploads beyond the store's size, the files of a run that was killed, and the system's limit on
// open descriptors. Each is bounded, and the Space goes on serving its own client promptly.
#include "tests/space/process_usage.h"
#include "tests/space/raw_http.h"
#include "tests/space/space_process.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

namespace {

// The Space under test is built as this test is.
#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

constexpr int waitMs = 10'000;

// The inputs of "/run" for a text-to-text job: the echo engine gives the text back, with no
// file to upload first.
QJsonArray textInputs(const QString& text) {
    return {"T2TT (Text to Text translation)",
            "file",
            QJsonValue::Null,
            QJsonValue::Null,
            text,
            "English",
            "French"};
}

// A join of protocol sse_v1 and later, with no recording: a job that fails at once, as a flood of
// them would.
QByteArray joinRequest(const QString& sessionHash) {
    const QJsonArray inputs{"S2ST (Speech to Speech translation)",
                            "file",
                            QJsonValue::Null,
                            QJsonValue::Null,
                            "",
                            "English",
                            "French"};
    const QJsonObject join{{"data", inputs}, {"fn_index", 0}, {"session_hash", sessionHash}};
    return rawPost("/queue/join", "Content-Type: application/json\r\n",
                   QJsonDocument(join).toJson(QJsonDocument::Compact));
}

// The messages of an event stream read so far: each whole "data: " line's JSON.
QList<QJsonObject> streamMessages(const QByteArray& received) {
    QList<QJsonObject> messages;
    for (const QByteArray& line : received.left(received.lastIndexOf('\n')).split('\n')) {
        if (line.startsWith("data: "))
            messages.append(QJsonDocument::fromJson(line.mid(6)).object());
    }
    return messages;
}

// Opens a job's own event stream (protocol sse) on `socket`.
void openJobStream(QTcpSocket& socket, const SpaceProcess& space, const QString& sessionHash) {
    socket.connectToHost(QHostAddress::LocalHost, space.port());
    socket.write(forSpace("GET /queue/join?fn_index=0&session_hash=" + sessionHash.toLatin1() +
                              " HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n",
                          space));
}

// Runs a text job as a client of `protocol` (ws or sse) does; the message that ends it, or
// nothing when none came within `limitMs`.
QJsonObject honestJob(SpaceProcess& space, const QString& protocol, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    const QJsonArray inputs = textInputs(QStringLiteral("honest"));
    if (protocol == QLatin1String("ws")) {
        QueueClient queue(space);
        while (clock.elapsed() < limitMs) {
            const QJsonObject message = queue.next();
            const QString kind = message["msg"].toString();
            if (kind == "send_hash")
                queue.send({{"fn_index", 0}, {"session_hash", "honest"}});
            else if (kind == "send_data")
                queue.send({{"data", inputs}, {"fn_index", 0}, {"session_hash", "honest"}});
            else if (kind == "process_completed" || message.isEmpty())
                return message;
        }
        return {};
    }
    QTcpSocket stream;
    openJobStream(stream, space, QStringLiteral("honest"));
    QByteArray received;
    qsizetype handled = 0;
    // What came before the stream closed is read to its end.
    for (bool open = true; open && clock.elapsed() < limitMs;) {
        open = stream.state() != QAbstractSocket::UnconnectedState;
        stream.waitForReadyRead(50);
        received += stream.readAll();
        const QList<QJsonObject> messages = streamMessages(received);
        for (; handled < messages.size(); ++handled) {
            const QJsonObject& message = messages[handled];
            if (message["msg"] == QLatin1String("send_data")) {
                const QJsonObject data{{"data", inputs},
                                       {"fn_index", 0},
                                       {"session_hash", "honest"},
                                       {"event_id", message["event_id"]}};
                space.post("/queue/data", "application/json", QJsonDocument(data).toJson());
            } else if (message["msg"] == QLatin1String("process_completed")) {
                return message;
            }
        }
    }
    return {};
}

// Copies the folder `from` and what it holds to `to`.
bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + '/' + entry.fileName();
        if (!(entry.isDir() ? copyFolder(entry.filePath(), target)
                            : QFile::copy(entry.filePath(), target)))
            return false;
    }
    return true;
}

// The paths of the files under `folder`, relative to it.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class HostileLoadTest : public QObject {
    Q_OBJECT

private slots:
    // Joins whose messages nobody comes for: the Space keeps them only as long as a client has to
    // open its stream, and then gives their memory back.
    void unclaimedJoinsGiveTheirMemoryBack_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("oneSession");
        QTest::addColumn<bool>("answersRead");
        QTest::newRow("sse_v1, a session each, no stream opened") << "sse_v1" << false << true;
        QTest::newRow("sse_v3, one session, no answer read and no stream opened")
            << "sse_v3" << true << false;
    }

    void unclaimedJoinsGiveTheirMemoryBack() {
        QFETCH(QString, protocol);
        QFETCH(bool, oneSession);
        QFETCH(bool, answersRead);
        constexpr int joins = 30'000;
        constexpr int batch = 200;
        SpaceProcess space({"--protocol", protocol, "--answer-timeout-ms", "1000",
                            "--request-timeout-ms", "2000"});
        QVERIFY(space.isRunning());
        const qint64 pid = space.processId();
        QCOMPARE(exchange(space, joinRequest("first")).status, 200);
        const qint64 idle = residentKilobytes(pid);

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, space.port());
        QVERIFY(socket.waitForConnected(waitMs));
        QElapsedTimer clock;
        clock.start();
        for (int sent = 0; sent < joins && clock.elapsed() < 60'000; sent += batch) {
            QByteArray requests;
            for (int i = sent; i < sent + batch; ++i)
                requests += joinRequest(oneSession ? QStringLiteral("one")
                                                   : QStringLiteral("session%1").arg(i));
            socket.write(forSpace(requests, space));
            for (int i = 0; answersRead && i < batch; ++i)
                QCOMPARE(readReply(socket).status, 200);
        }
        // A client that reads nothing: what it sent reaches the Space, or the Space stops
        // reading it.
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState &&
               clock.elapsed() < 60'000)
            socket.waitForBytesWritten(100);
        const qint64 peak = residentKilobytes(pid);

        // The address sanitizer keeps freed memory and its shadow for its own checks: there the
        // process's size does not tell what the Space holds, and the sessions are only given the
        // time to go.
        if (sanitized)
            QTest::qWait(2000);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(
                residentKilobytes(pid) < idle + 10 * 1024,
                qPrintable(QStringLiteral("idle %1 KB, after the joins %2 KB, now %3 KB")
                               .arg(idle)
                               .arg(peak)
                               .arg(residentKilobytes(pid))),
                20'000);
        QCOMPARE(space.get("/config").status, 200);
    }

    // Jobs that join and never send their data wait for it on their own: a job that has its data
    // runs at once, in every queue protocol that asks for the data.
    void silentJobsLetReadyOnesGoFirst_data() {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("ws") << "ws";
        QTest::newRow("sse") << "sse";
    }

    void silentJobsLetReadyOnesGoFirst() {
        QFETCH(QString, protocol);
        SpaceProcess space({"--protocol", protocol});
        QVERIFY(space.isRunning());
        std::vector<std::unique_ptr<QueueClient>> sockets;
        std::vector<std::unique_ptr<QTcpSocket>> streams;
        for (int i = 0; i < 20; ++i) {
            const QString hash = QStringLiteral("silent%1").arg(i);
            if (protocol == QLatin1String("ws")) {
                sockets.push_back(std::make_unique<QueueClient>(space));
                QCOMPARE(sockets.back()->next()["msg"].toString(), "send_hash");
                sockets.back()->send({{"fn_index", 0}, {"session_hash", hash}});
                QCOMPARE(sockets.back()->next()["msg"].toString(), "estimation");
            } else {
                streams.push_back(std::make_unique<QTcpSocket>());
                openJobStream(*streams.back(), space, hash);
                QVERIFY(streams.back()->waitForReadyRead(waitMs));
            }
        }

        QElapsedTimer clock;
        clock.start();
        const QJsonObject completed = honestJob(space, protocol, 20'000);
        const qint64 took = clock.elapsed();
        QCOMPARE(completed["success"], QJsonValue(true));
        QCOMPARE(completed["output"]["data"][1].toString(), "honest");
        QVERIFY2(took <= 2000, qPrintable(QStringLiteral("the job took %1 ms").arg(took)));
    }

    // Connections that send nothing, or dribble, cannot keep the Space's client out: a newcomer
    // takes the place of the one that has been quiet longest.
    void quietConnectionsMakeRoom_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("dribbleMs"); // 0: nothing more is sent
        QTest::newRow("70 idle connections") << 70 << QByteArray() << 0;
        QTest::newRow("64 heads, a byte every half second")
            << 64 << QByteArray("GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n") << 500;
        QTest::newRow("64 uploads of 20 MB, a byte a second")
            << 64
            << QByteArray("POST /upload HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Content-Type: multipart/form-data; boundary=b\r\n"
                          "Content-Length: 20000000\r\n\r\n")
            << 1000;
    }

    void quietConnectionsMakeRoom() {
        QFETCH(int, count);
        QFETCH(QByteArray, start);
        QFETCH(int, dribbleMs);
        SpaceProcess space;
        QVERIFY(space.isRunning());
        std::vector<std::unique_ptr<QTcpSocket>> quiet;
        for (int i = 0; i < count; ++i) {
            quiet.push_back(std::make_unique<QTcpSocket>());
            quiet.back()->connectToHost(QHostAddress::LocalHost, space.port());
            QVERIFY(quiet.back()->waitForConnected(waitMs));
            quiet.back()->write(forSpace(start, space));
        }
        QTimer dribble;
        QObject::connect(&dribble, &QTimer::timeout, [&quiet] {
            for (const auto& socket : quiet)
                socket->write("X");
        });
        if (dribbleMs > 0)
            dribble.start(dribbleMs);
        // Fixed: all of them in their places; the Space does not tell when it has taken them all
        // in and read what they sent.
        QTest::qWait(1000);

        QElapsedTimer clock;
        clock.start();
        QTcpSocket honest;
        honest.connectToHost(QHostAddress::LocalHost, space.port());
        honest.write(forSpace(
            "GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n", space));
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += honest.readAll();
                return answer.contains("\r\n\r\n");
            },
            30'000));
        const qint64 took = clock.elapsed();
        QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.left(100).constData());
        // Well before the request limit (10 s) would have freed a place: the newcomer took the
        // place of a quiet one at once. A sanitized build under load needs seconds for that.
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("answered after %1 ms").arg(took)));
    }

    void theStoreRefusesPastItsSize() {
        SpaceProcess space({"--store-mb", "1", "--keep-files-ms", "2000"});
        QVERIFY(space.isRunning());
        const QByteArray file(400 * 1024, 'a');
        const HttpReply first = space.upload({file});
        QCOMPARE(first.status, 200);
        QCOMPARE(space.upload({file}).status, 200);
        const HttpReply refused = space.upload({file});
        QCOMPARE(refused.status, 507);
        QCOMPARE(refused.json()["error"].toString(),
                 "This Space has no room for more files now; try again in a few minutes.");
        // What it holds is the two uploads.
        const QDir root(storeRoot(first.json()[0].toString()));
        qint64 stored = 0;
        for (const QFileInfo& upload : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QFileInfo& part : QDir(upload.filePath()).entryInfoList(QDir::Files))
                stored += part.size();
        }
        QCOMPARE(stored, 2 * file.size());
        // Once the files' time is over, there is room again.
        QVERIFY(QTest::qWaitFor([&space, &file] { return space.upload({file}).status == 200; },
                                waitMs));
    }

    // A Space that is killed removes nothing; the next one to start clears what it left, and
    // nothing else in the temporary folder: not another Space's files while it runs, not what
    // merely looks like a Space's folder, and not what a link of that look points to.
    void leftoversOfKilledSpacesAreCleared() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QByteArray systemTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        const auto restore = qScopeGuard([&systemTemp] {
            if (systemTemp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", systemTemp);
        });
        const QByteArray file = "RIFF....WAVE";

        QString killedRoot;
        {
            SpaceProcess killed;
            const HttpReply uploaded = killed.upload({file});
            QCOMPARE(uploaded.status, 200);
            killedRoot = storeRoot(uploaded.json()[0].toString());
            killed.kill();
        }
        QVERIFY(QFileInfo(killedRoot).isDir());
        QVERIFY(killedRoot.startsWith(QFileInfo(temp.path()).canonicalFilePath()));
        // A copy of what the killed Space left, elsewhere, behind a link named like a Space's
        // folder.
        const QString elsewhere = temp.filePath("elsewhere");
        QVERIFY(copyFolder(killedRoot, elsewhere));
        const QStringList copied = filesUnder(elsewhere);
        QVERIFY(!copied.isEmpty());
        QVERIFY(QFile::link(elsewhere, temp.filePath("zarnu-space-linked")));
        QVERIFY(QDir().mkdir(temp.filePath("zarnu-space-nomark")));
        QFile notes(temp.filePath("zarnu-space-notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        SpaceProcess running;
        const HttpReply kept = running.upload({file});
        QCOMPARE(kept.status, 200);
        const QString keptPath = kept.json()[0].toString();

        SpaceProcess next;
        QVERIFY(next.isRunning());
        QVERIFY(!QFileInfo::exists(killedRoot));
        QCOMPARE(running.get("/file=" + keptPath).body, file);
        QVERIFY(QFileInfo(temp.filePath("zarnu-space-linked")).isSymLink());
        QCOMPARE(filesUnder(elsewhere), copied);
        QVERIFY(QFileInfo(temp.filePath("zarnu-space-nomark")).isDir());
        QVERIFY(notes.exists());
    }

    // With no descriptors left for a new connection, the Space rests between tries instead of
    // trying again at once, and serves again once descriptors are free.
    void acceptingRestsAtTheDescriptorLimit() {
        if (sanitized)
            QSKIP("The undefined-behaviour sanitizer checks an object's type through a pipe it "
                  "opens, which fails with no descriptors left: the Space would stop on a false "
                  "finding.");
        SpaceProcess space;
        QVERIFY(space.isRunning());
        const qint64 pid = space.processId();
        const rlimit few{40, 40};
        QCOMPARE(::prlimit(pid_t(pid), RLIMIT_NOFILE, &few, nullptr), 0);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 150; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, space.port());
        }
        QTRY_VERIFY(openDescriptors(pid) >= 39);

        const double before = processorSeconds(pid);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(3000); // fixed: the span over which the Space's share of a core is measured
        const double share = (processorSeconds(pid) - before) / (double(clock.elapsed()) / 1000);
        QVERIFY2(share < 0.05, qPrintable(QStringLiteral("%1 % of a core").arg(share * 100)));

        held.clear();
        QTRY_COMPARE_WITH_TIMEOUT(space.get("/config").status, 200, waitMs);
    }
};

QTEST_GUILESS_MAIN(HostileLoadTest)
#include "hostile_load_test.moc"
