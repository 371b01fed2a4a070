// The local Space under requests a web page, a stray program or a careless client could send: each
// is refused or bounded, and the Space goes on serving its own client.
#include "tests/space/audio_fixture.h"
#include "tests/space/client_frame.h"
#include "tests/space/process_usage.h"
#include "tests/space/raw_http.h"
#include "tests/space/space_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <csignal>

namespace {

// An upper bound, not a delay: each wait ends as soon as its event comes. It stays well above the
// timeouts the tests hand to the Space (300 to 2000 ms), so a close that is due has time to
// arrive.
constexpr int waitMs = 10'000;

// A tenth of a second of mono sound: 1600 frames at 16 kHz. The ramp's last sample is 1599 * 7 =
// 11193, which still fits a qint16.
const QByteArray speech = makeWav(16000, 1, 1600, [](int f, int) { return qint16(f * 7); });

// The delimiter is fixed as "b", so a request that carries this body must declare boundary=b. A
// part takes 70 bytes and the closing delimiter 7, and with no parts only the closing delimiter is
// left.
QByteArray multipartBody(int parts) {
    QByteArray body;
    for (int i = 0; i < parts; ++i)
        body +=
            "--b\r\nContent-Disposition: form-data; name=\"files\"; filename=\"f\"\r\n\r\nx\r\n";
    return body + "--b--\r\n";
}

// Uploads the test recording and runs it through "/run" over plain HTTP; the job's answer.
HttpReply runJob(SpaceProcess& space, const QByteArray& recording = speech) {
    // A refused upload is returned as it is, so the caller compares one status whichever of the
    // two steps failed.
    const HttpReply uploaded = space.upload({recording});
    if (uploaded.status != 200)
        return uploaded;
    // The upload answers with an array of stored paths. The first one is wrapped as a file value
    // that names a file already on the server, with no inline data.
    const QJsonObject recordingValue{
        {"name", uploaded.json()[0].toString()}, {"data", QJsonValue::Null}, {"is_file", true}};
    // The inputs are matched by position, not by name, so their order matters. The same recording
    // fills both recording inputs.
    const QJsonArray data{"S2ST (Speech to Speech translation)",
                          "file",
                          recordingValue,
                          recordingValue,
                          "",
                          "English",
                          "French"};
    return space.post("/run/run", "application/json",
                      QJsonDocument(QJsonObject{{"data", data}}).toJson());
}

// Runs the test recording through the queue; the message that ends the job.
QJsonObject queuedJob(SpaceProcess& space) {
    // The upload comes before the queue is joined, so that its path is ready when the server asks
    // for the data.
    const HttpReply uploaded = space.upload({speech});
    const QJsonObject hash{{"fn_index", 0}, {"session_hash", "queued"}};
    QueueClient queue(space);
    // The server leads and the client answers by message kind. Kinds that need no answer, such as
    // "estimation", fall through to the next turn, and an empty object means that no further
    // message came.
    for (QJsonObject message = queue.next(); !message.isEmpty(); message = queue.next()) {
        const QString kind = message["msg"].toString();
        if (kind == "send_hash")
            queue.send(hash);
        else if (kind == "send_data")
            queue.send(QJsonObject{{"data", runInputs(uploaded.json()[0].toString())},
                                   {"fn_index", 0},
                                   {"session_hash", "queued"}});
        else if (kind == "process_completed")
            return message;
    }
    return {};
}

// A queue socket worked by hand, to send frames that a WebSocket class never would.
class RawQueueSocket {
public:
    // The payload can be shorter than the frame announced if the connection ended or the wait ran
    // out while it was being read.
    struct Frame {
        int opcode = -1; // -1: none came
        QByteArray payload;
    };

    // Does the opening handshake by hand. The key is the sample one of RFC 6455, so the accept
    // value it must produce is known beforehand and can be compared as text. If the connection
    // fails, opened() stays false.
    explicit RawQueueSocket(const SpaceProcess& space) {
        m_socket.connectToHost(QHostAddress::LocalHost, space.port());
        if (!m_socket.waitForConnected(waitMs))
            return;
        m_socket.write(
            "GET /queue/join HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(space.port()) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        m_opened = readReply(m_socket).text.contains("\r\nSec-WebSocket-Accept: "
                                                     "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n");
    }

    bool opened() const { return m_opened; }
    // Sends the bytes exactly as given: framing and masking are the caller's business. The flush
    // is needed because no event loop runs between these calls to push the buffer out.
    void send(const QByteArray& bytes) {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // The server's next frame; it sends them unmasked.
    Frame next() {
        // A frame starts with two bytes: flags and opcode, then the mask bit and a 7-bit length. A
        // short read or a set mask bit gives a Frame with opcode -1, which matches no opcode a
        // test expects.
        const QByteArray head = take(2);
        if (head.size() < 2 || (head[1] & 0x80))
            return {};
        // Lengths up to 125 stand in these 7 bits. 126 means that the real length follows in 2
        // bytes, 127 that it follows in 8.
        qsizetype length = head[1] & 0x7F;
        if (length >= 126) {
            const QByteArray extended = take(length == 126 ? 2 : 8);
            // The extended length is big-endian: bytes 0x01 0x2C give 1 << 8 | 0x2C = 300. The
            // cast to quint8 matters where char is signed, since a byte such as 0xC8 would
            // otherwise set all the upper bits.
            length = 0;
            for (const char byte : extended)
                length = length << 8 | quint8(byte);
        }
        // Masking with 0x0F drops the final-fragment flag and the reserved bits, so a close
        // frame's 0x88 is reported as opcode 0x8.
        return {head[0] & 0x0F, take(length)};
    }
    // The state is looked at first because waitForDisconnected() returns false on a socket that is
    // already unconnected, which would make an early close look like none.
    bool waitClosed() {
        return m_socket.state() == QAbstractSocket::UnconnectedState ||
               m_socket.waitForDisconnected(waitMs);
    }

private:
    // Waits until count bytes are buffered, the connection ends or waitMs has passed, then returns
    // what there is, which may be less than count. Waiting in slices of 100 ms lets the loop
    // notice a lost connection or the deadline. The deadline is per call, so one frame can use up
    // several.
    QByteArray take(qsizetype count) {
        QElapsedTimer clock;
        clock.start();
        while (m_socket.bytesAvailable() < count && clock.elapsed() < waitMs &&
               m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.waitForReadyRead(100);
        return m_socket.read(count);
    }

    QTcpSocket m_socket;
    bool m_opened = false;
};

} // namespace

// Qt Test runs each private slot as a test and calls it once for each row of the slot of the same
// name ending in _data. Every test starts its own Space, so no queue, file or connection is
// carried over from one row to the next.
class HostileRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void refusesAndGoesOnServing_data() {
        // The rows write {port} where the Space's port belongs, because the port is known only
        // once the process runs.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray json = "Content-Type: application/json\r\n";
        const QByteArray form = "Content-Type: multipart/form-data; boundary=b\r\n";
        // The port is the right one here, so only the name can cause the refusal. A page whose own
        // host name resolves to the loopback address would send just such a Host.
        QTest::newRow("another host name (DNS rebinding)")
            << QByteArray("GET /config HTTP/1.1\r\nHost: evil.example:{port}\r\n\r\n") << 421;
        QTest::newRow("the right address on another port")
            << QByteArray("GET /config HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n") << 421;
        // HTTP/1.1 makes Host mandatory, so its absence is a malformed request (400) and not a
        // misdirected one (421).
        QTest::newRow("no host") << QByteArray("GET /config HTTP/1.1\r\n\r\n") << 400;
        // A browser sends text/plain across origins without a preflight request, so the job would
        // reach the server: the Origin header is what must stop it.
        QTest::newRow("a web page's text/plain job")
            << rawPost("/run/run", "Origin: http://evil.example\r\nContent-Type: text/plain\r\n",
                       R"({"data": []})")
            << 403;
        // multipart/form-data also goes out without a preflight, as from a plain HTML form.
        QTest::newRow("a web page's upload")
            << rawPost("/upload", "Origin: http://evil.example\r\n" + form, multipartBody(1))
            << 403;
        // The same-origin policy does not keep a page from opening a WebSocket elsewhere, so the
        // server has to judge the Origin during the handshake. The rest of the handshake is valid,
        // which leaves the origin as the cause of the 403.
        QTest::newRow("a web page's queue socket")
            << QByteArray("GET /queue/join HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Origin: http://evil.example\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
            << 403;
        // Left without its closing blank line, so that each row can add its own version and key.
        const QByteArray upgrade = "GET /queue/join HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                                   "Upgrade: websocket\r\nConnection: Upgrade\r\n";
        QTest::newRow("a queue socket of another protocol version")
            << upgrade + "Sec-WebSocket-Version: 8\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"
            << 426;
        // RFC 6455 wants a key that decodes to 16 bytes. This one is valid base64, so its length
        // alone is at fault.
        QTest::newRow("a queue socket with a key of 4 bytes")
            << upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: AAAAAA==\r\n\r\n"
            << 400;
        // Browsers leave Origin out of many plain GETs, such as those for images, but may still
        // mark them with Sec-Fetch-Site.
        QTest::newRow("a cross-site fetch without an origin")
            << QByteArray("GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Sec-Fetch-Site: cross-site\r\n\r\n")
            << 403;
        QTest::newRow("a 64 KB header")
            << "GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Big: " +
                   QByteArray(64 * 1024, 'a') + "\r\n\r\n"
            << 431;
        // These 100 headers add up to 890 bytes, far less than the header in the row above, so it
        // is their number that is refused and not their size.
        QByteArray many = "GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n";
        for (int i = 0; i < 100; ++i)
            many += "X-" + QByteArray::number(i) + ": 1\r\n";
        QTest::newRow("100 headers") << many + "\r\n" << 431;
        // Only the headers are sent. A server that waited for the 419430400 bytes (400 * 1024 *
        // 1024) would answer 408 at its timeout instead of 413.
        QTest::newRow("a 400 MB upload, refused before it is sent")
            << QByteArray("POST /upload HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n" + form +
                          "Content-Length: 419430400\r\n\r\n")
            << 413;
        QTest::newRow("a 2 MB job body")
            << rawPost("/run/run", json, QByteArray(2 * 1024 * 1024, ' ')) << 413;
        // The chunked body itself is well formed: one chunk of 2 bytes, then the end. It is
        // refused because its size is not declared in advance.
        QTest::newRow("a body without a length")
            << QByteArray("POST /run/run HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
            << 411;
        // With two lengths it is unclear where the body ends and the next request begins. The body
        // matches the first length, and the request must still be refused.
        QTest::newRow("two different lengths")
            << QByteArray("POST /reset HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
            << 400;
        // About 350 KB in all (5000 * 70 + 7 bytes), small for an upload, so the answer is 400 for
        // the number of parts and not 413 for the size.
        QTest::newRow("an upload of 5,000 parts")
            << rawPost("/upload", form, multipartBody(5000)) << 400;
        QTest::newRow("HTTP/2 in plain text")
            << QByteArray("GET /config HTTP/2.0\r\nHost: 127.0.0.1:{port}\r\n\r\n") << 505;
        QTest::newRow("a request line with no version")
            << QByteArray("GET /config\r\nHost: 127.0.0.1:{port}\r\n\r\n") << 400;
    }

    void refusesAndGoesOnServing() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // The shorter timeout keeps a row from hanging for long if the Space waits for more bytes
        // instead of refusing at once.
        SpaceProcess space({"--request-timeout-ms", "2000"});
        QVERIFY(space.isRunning());
        const qint64 pid = space.processId();
        // A whole job runs before anything is measured, so that whatever the Space opens on first
        // use is already part of the baseline.
        const HttpReply before = runJob(space);
        QCOMPARE(before.status, 200);
        const qsizetype descriptors = openDescriptors(pid);

        const RawReply reply = exchange(space, request);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.text.contains("\"error\""), reply.text.left(300).constData());
        // Without these headers a browser does not let a page from another origin read even the
        // refusal.
        QVERIFY(!reply.text.contains("Access-Control-Allow"));
        // After a refusal the unread rest of the request may still be on its way. Closing keeps
        // those bytes from being taken for a new request.
        QVERIFY(reply.closed);

        const HttpReply after = runJob(space);
        QCOMPARE(after.status, 200);
        QVERIFY(after.json()["data"][0]["name"].isString());
        // Retried, because the Space may release the connection's descriptor a moment after the
        // client has its answer. A count that stays higher means that something was left open.
        QTRY_COMPARE(openDescriptors(pid), descriptors);
        // Nothing it was sent is held: a 400 MB body would otherwise be resident.
        QVERIFY(residentKilobytes(pid) < 100 * 1024);
    }

    void recordingsBeyondTheBoundsAreRefusedBeforeTheyAreResampled_data() {
        // The error texts are compared whole, so a change to the Space's wording or limits has to
        // be repeated in these rows.
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<QString>("error");
        // 20 KB that say they are sampled once a second: 2.8 hours at 16 kHz.
        QTest::newRow("a rate of 1 Hz")
            << makeWav(1, 1, 10000, [](int, int) { return qint16(0); })
            << "The recording's sample rate of 1 Hz is outside 8000 to 48000 Hz.";
        QTest::newRow("a rate of 96 kHz")
            << makeWav(96000, 1, 100, [](int, int) { return qint16(0); })
            << "The recording's sample rate of 96000 Hz is outside 8000 to 48000 Hz.";
        // 488000 samples at 8000 Hz make 61.0 s. The rate is the lowest allowed, so only the
        // duration is out of bounds.
        QTest::newRow("61 seconds")
            << makeWav(8000, 1, 61 * 8000, [](int, int) { return qint16(0); })
            << "The recording is 61.0 s long; this Space takes at most 60 s of speech.";
        // The same length in a compressed format, so the limit must hold for the duration of the
        // sound and not for the size of the file.
        QTest::newRow("61 seconds of Ogg Opus")
            << makeOggOpus(61 * 16000, [](int) { return qint16(0); })
            << "The recording is 61.0 s long; this Space takes at most 60 s of speech.";
    }

    void recordingsBeyondTheBoundsAreRefusedBeforeTheyAreResampled() {
        QFETCH(QByteArray, recording);
        QFETCH(QString, error);
        SpaceProcess space;
        const HttpReply reply = runJob(space, recording);
        QCOMPARE(reply.status, 500);
        QCOMPARE(reply.json()["error"].toString(), error);
        // 60 seconds exactly is still a recording.
        QCOMPARE(
            runJob(space, makeWav(8000, 1, 60 * 8000, [](int, int) { return qint16(0); })).status,
            200);
    }

    void slowAndIdleClientsAreClosed_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("dribble");
        // 0 stands for a connection closed without any answer.
        QTest::addColumn<int>("status");
        // Nothing was asked, so there is nothing to answer: the socket is just closed.
        QTest::newRow("idle socket") << QByteArray() << false << 0;
        // The blank line that ends the headers is missing, so each further byte only lengthens a
        // header that never ends.
        QTest::newRow("slow headers, a byte at a time")
            << QByteArray("GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n") << true << 408;
        // One byte of the announced 100 arrives and then nothing more.
        QTest::newRow("a body that never comes")
            << QByteArray("POST /reset HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Content-Length: 100\r\n\r\n{")
            << false << 408;
        // However long the body it announces, it must keep the least rate.
        QTest::newRow("a 20 MB upload, a byte at a time")
            << QByteArray("POST /upload HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                          "Content-Type: multipart/form-data; boundary=b\r\n"
                          "Content-Length: 20000000\r\n\r\n")
            << true << 408;
        // The 200 belongs to the finished request. The connection must then still be closed for
        // idleness.
        QTest::newRow("an idle keep-alive connection after an answer")
            << QByteArray("GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n") << false << 200;
    }

    void slowAndIdleClientsAreClosed() {
        QFETCH(QByteArray, start);
        QFETCH(bool, dribble);
        QFETCH(int, status);
        // The dribbling rows send a byte about every 100 ms, so a 600 ms timer that restarted with
        // each byte would never run out. They pass only if the Space limits the request as a whole
        // or its rate.
        SpaceProcess space({"--request-timeout-ms", "600"});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, space.port());
        QVERIFY(socket.waitForConnected());
        socket.write(start.replace("{port}", QByteArray::number(space.port())));
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        // A slow-loris client sends one byte every 100 ms, for ever.
        while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000) {
            // Only the dribbling rows go on sending; the others stay silent after their start.
            if (dribble)
                socket.write("X");
            // This wait also sets the pace: with no answer coming, it lasts the full 100 ms
            // between two bytes.
            socket.waitForReadyRead(100);
            received += socket.readAll();
        }
        // Leaving the loop is not enough, since it also ends after 5 seconds: the socket must
        // really have been closed by the Space.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // "HTTP/1.1 " is 9 characters long, so the three that follow are the status: "HTTP/1.1
        // 408" gives 408.
        const int answered = received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
        QCOMPARE(answered, status);
        QCOMPARE(space.get("/config").status, 200);
    }

    void connectionsCloseWhenAsked_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("HTTP/1.1") << QByteArray(
                                         "GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n")
                                  << true;
        QTest::newRow("Connection: close")
            << QByteArray(
                   "GET /config HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n")
            << false;
        // Before HTTP/1.1 a connection closes after its answer unless the client asks otherwise,
        // so no Connection header is needed here.
        QTest::newRow("HTTP/1.0") << QByteArray(
                                         "GET /config HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n")
                                  << false;
    }

    void connectionsCloseWhenAsked() {
        QFETCH(QByteArray, request);
        QFETCH(bool, staysOpen);
        SpaceProcess space;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, space.port());
        QVERIFY(socket.waitForConnected());
        request.replace("{port}", QByteArray::number(space.port()));
        // Two requests sent at once: an open connection answers both in turn.
        socket.write(request + request);
        const RawReply first = readReply(socket);
        QCOMPARE(first.status, 200);
        if (staysOpen) {
            // The second answer must come on the same connection and after the first, with no new
            // request sent.
            QCOMPARE(readReply(socket).status, 200);
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        } else {
            QVERIFY(socket.state() == QAbstractSocket::UnconnectedState ||
                    socket.waitForDisconnected(waitMs));
            // The second request had already been sent, but a connection that is to close must not
            // answer it. Reading after the disconnect still returns whatever had been buffered.
            QVERIFY(!socket.readAll().contains("HTTP/1."));
        }
    }

    void oversizedQueueMessagesCloseTheSocket() {
        SpaceProcess space;
        QWebSocket socket;
        // The spy is set up before the socket opens, so an early disconnect is recorded too.
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/queue/join").arg(space.port())));
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // The letters are ASCII, so the message is exactly 1 MB of UTF-8: valid text that is only
        // too long.
        socket.sendTextMessage(QString(1024 * 1024, QLatin1Char('a')));
        QVERIFY(closed.wait(waitMs));
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        QCOMPARE(runJob(space).status, 200);
    }

    void brokenQueueFramesCloseTheSocket_data() {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<int>("closeCode"); // 0: a pong with the ping's payload comes back
        const QByteArray hash = R"({"fn_index": 0, "session_hash": "broken"})";
        // The first byte holds the final flag 0x80 and the opcode, here 1 for text. The last
        // argument turns off the masking that the protocol demands of clients.
        QTest::newRow("an unmasked text frame") << clientFrame(0x81, hash, false) << 1002;
        // 0xC1 is 0x81 with the bit 0x40 added. That bit has a meaning only if an extension was
        // agreed on, and the handshake offered none.
        QTest::newRow("a reserved bit") << clientFrame(0xC1, hash) << 1002;
        QTest::newRow("an unknown opcode") << clientFrame(0x83, hash) << 1002;
        // Control frames may carry at most 125 bytes, so 126 is the first length too many.
        QTest::newRow("a ping of 126 bytes") << clientFrame(0x89, QByteArray(126, 'p')) << 1002;
        // 0x09 is a ping without the final flag, and control frames may not be split.
        QTest::newRow("a fragmented ping") << clientFrame(0x09, "p") << 1002;
        // Opcode 0 continues an earlier fragment, and there is none.
        QTest::newRow("a continuation without a start") << clientFrame(0x80, hash) << 1002;
        // 0x01 starts a text message and leaves it open. Only continuations or control frames may
        // follow, not another text frame.
        QTest::newRow("a new message inside a fragmented one")
            << clientFrame(0x01, hash.left(5)) + clientFrame(0x81, hash) << 1002;
        // A slash written in two bytes, as overlong forms were once used to slip past filters.
        QTest::newRow("invalid UTF-8")
            << clientFrame(0x81, hash.left(hash.size() - 2) + "\xc0\xaf\"}") << 1007;
        QTest::newRow("a binary message") << clientFrame(0x82, hash) << 1003;
        // The header alone: the server refuses before the payload comes.
        QTest::newRow("a header announcing 300 KB")
            << clientFrame(0x81, QByteArray(300 * 1024, ' ')).left(2 + 8 + 4) << 1009;
        QTest::newRow("a ping") << clientFrame(0x89, "are you there?") << 0;
    }

    void brokenQueueFramesCloseTheSocket() {
        QFETCH(QByteArray, frames);
        QFETCH(int, closeCode);
        SpaceProcess space;
        RawQueueSocket socket(space);
        QVERIFY(socket.opened());
        // The server speaks first. Its greeting has to be read here, or next() below would return
        // it instead of the answer to the frames.
        QCOMPARE(socket.next().payload, QByteArray(R"({"msg":"send_hash"})"));

        socket.send(frames);
        const RawQueueSocket::Frame answer = socket.next();
        if (closeCode == 0) {
            QCOMPARE(answer.opcode, 0xA);
            QCOMPARE(answer.payload, QByteArray("are you there?"));
        } else {
            QCOMPARE(answer.opcode, 0x8);
            QVERIFY(answer.payload.size() >= 2);
            // A close frame begins with its code as a big-endian 16-bit number: 0x03 0xEA is 3 *
            // 256 + 234 = 1002.
            QCOMPARE(quint8(answer.payload[0]) << 8 | quint8(answer.payload[1]), closeCode);
            // The client answers the close as it should; the server then ends the connection.
            socket.send(clientFrame(0x88, answer.payload.left(2)));
            QVERIFY(socket.waitClosed());
        }
        // A new client then runs a whole job through the queue, which shows that the broken socket
        // left no place taken or queue stuck.
        QCOMPARE(queuedJob(space)["success"], QJsonValue(true));
    }

    void aClientThatDoesNotAnswerACloseIsDropped() {
        SpaceProcess space;
        RawQueueSocket socket(space);
        QVERIFY(socket.opened());
        QCOMPARE(socket.next().opcode, 0x1);
        // The unmasked frame is only a sure way to make the server close. No close frame is sent
        // back, so the server has to give up waiting by itself.
        socket.send(clientFrame(0x81, "{}", false));
        QCOMPARE(socket.next().opcode, 0x8);
        QVERIFY(socket.waitClosed());
    }

    void queueSocketsCountAmongTheOpenConnections() {
        SpaceProcess space;
        std::vector<std::unique_ptr<QueueClient>> sockets;
        // 64 is the number of connections the Space serves at once. Reading each greeting proves
        // that the socket has been taken in and counted before the next one opens.
        for (int i = 0; i < 64; ++i) {
            sockets.push_back(std::make_unique<QueueClient>(space));
            QCOMPARE(sockets.back()->next()["msg"].toString(), "send_hash");
        }
        QTcpSocket waiting;
        waiting.connectToHost(QHostAddress::LocalHost, space.port());
        // This succeeds although all places are taken, because the operating system completes TCP
        // connections before the server accepts them.
        QVERIFY(waiting.waitForConnected(waitMs));
        waiting.write("GET /config HTTP/1.1\r\nHost: 127.0.0.1:" +
                      QByteArray::number(space.port()) + "\r\n\r\n");
        // Half a second of silence: the request is neither answered nor refused while it waits.
        QVERIFY(!waiting.waitForReadyRead(500));
        // One queue socket closes: its place goes to the connection that waited.
        sockets.pop_back();
        QCOMPARE(readReply(waiting).status, 200);
    }

    void anUnusedQueuePlaceIsGivenUp() {
        // With a queue of one place, the second client can get its turn only if the first one's
        // place was really freed.
        SpaceProcess space({"--queue-size", "1", "--answer-timeout-ms", "300"});
        // A client that takes its turn and then says nothing more.
        QueueClient holder(space);
        QCOMPARE(holder.next()["msg"].toString(), "send_hash");
        holder.send({{"fn_index", 0}, {"session_hash", "holder"}});
        QCOMPARE(holder.next()["msg"].toString(), "estimation");
        QCOMPARE(holder.next()["msg"].toString(), "send_data");
        // The server asked for the data and got none, so after 300 ms it ends the connection.
        QVERIFY(holder.waitClosed());

        QueueClient next(space);
        QCOMPARE(next.next()["msg"].toString(), "send_hash");
        next.send({{"fn_index", 0}, {"session_hash", "next"}});
        QCOMPARE(next.next()["msg"].toString(), "estimation");
        QCOMPARE(next.next()["msg"].toString(), "send_data");
    }

    void theLaunchSecretIsRequired_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray("GET") << QByteArray() << QByteArray() << 401;
        QTest::newRow("another secret")
            << QByteArray("GET") << QByteArray() << QByteArray("Bearer not-the-secret") << 401;
        // The value is right and the scheme wrong: the whole header has to match, not just the
        // secret somewhere in it.
        QTest::newRow("the secret as another scheme")
            << QByteArray("GET") << QByteArray() << QByteArray("Basic s3cr3t-launch") << 401;
        QTest::newRow("the secret")
            << QByteArray("GET") << QByteArray() << QByteArray("Bearer s3cr3t-launch") << 200;
        // A media player sends no headers: a GET may name the secret in its query.
        QTest::newRow("the secret in a GET's query")
            << QByteArray("GET") << QByteArray("?token=s3cr3t-launch") << QByteArray() << 200;
        // The first letters of the real secret, so a comparison that stopped at the shorter length
        // would let it in.
        QTest::newRow("another secret in a GET's query")
            << QByteArray("GET") << QByteArray("?token=s3cr3t") << QByteArray() << 401;
        // Only a GET may use the query: a POST that carries the right secret there, but no header,
        // stays refused.
        QTest::newRow("the secret in a POST's query")
            << QByteArray("POST") << QByteArray("?token=s3cr3t-launch") << QByteArray() << 401;
    }

    void theLaunchSecretIsRequired() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        SpaceProcess space({}, "s3cr3t-launch");
        const QByteArray path = method == "GET" ? "/config" : "/reset";
        // The length of 0 is there for the POST, since a body without a length is refused for a
        // reason of its own.
        QByteArray request = method + ' ' + path + query +
                             " HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 0\r\n";
        if (!authorization.isEmpty())
            request += "Authorization: " + authorization + "\r\n";
        QCOMPARE(exchange(space, request + "\r\n").status, status);
        // A WebSocket opens with a GET, so the second half has nothing to try for the POST row.
        if (method != "GET")
            return;

        // The same credentials are tried on the queue socket, so that the handshake cannot become
        // a way around the check made for plain requests.
        QWebSocket socket;
        QNetworkRequest opening(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/queue/join").arg(space.port()) +
                 QString::fromLatin1(query)));
        if (!authorization.isEmpty())
            opening.setRawHeader("Authorization", authorization);
        QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        socket.open(opening);
        // Either outcome ends the wait: a greeting if the socket was let in, a disconnect if it
        // was refused. The next line then ties the outcome to the status of the row.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() || !closed.isEmpty(), waitMs);
        QCOMPARE(!messages.isEmpty(), status == 200);

        // The Space's own client carries the secret everywhere and runs its jobs.
        QCOMPARE(runJob(space).status, 200);
    }

    // The secret is handed over on standard input: it is on neither the command line nor the
    // environment of the Space, which other programs of the user can read.
    void theLaunchSecretIsOutOfSight() {
        const QByteArray secret = "s3cr3t-launch";
        SpaceProcess space({}, secret);
        QVERIFY(space.isRunning());
        // A successful request shows that the Space runs with its secret before its process files
        // are searched for it.
        QCOMPARE(space.get("/config").status, 200);
        for (const QString& part : {QStringLiteral("environ"), QStringLiteral("cmdline")}) {
            // Linux shows a process's starting environment and its arguments here as raw bytes
            // separated by zeros, so a plain byte search covers them all.
            QFile file(QStringLiteral("/proc/%1/%2").arg(space.processId()).arg(part));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(secret), qPrintable(part));
        }
    }

    // A secret put in the environment would leave the server open while its user thought it
    // closed: the Space does not start.
    void aSecretInTheEnvironmentIsRefused() {
        qputenv("ZARNU_SPACE_SECRET", "s3cr3t-launch");
        // The variable is set in the test's own process and inherited by the Spaces it starts. The
        // guard removes it even if the check below fails and returns early, or later tests could
        // not start theirs.
        const auto restore = qScopeGuard([] { qunsetenv("ZARNU_SPACE_SECRET"); });
        const SpaceProcess space;
        QVERIFY(!space.isRunning());
    }

    void storedFilesGoAfterTheirTime() {
        SpaceProcess space({"--keep-files-ms", "500"});
        const HttpReply uploaded = space.upload({speech, speech, speech});
        QCOMPARE(uploaded.status, 200);
        const QJsonArray paths = uploaded.json().array();
        // One upload, one folder.
        QCOMPARE(QFileInfo(paths[0].toString()).path(), QFileInfo(paths[2].toString()).path());
        // The three files have the same content and must still get paths of their own.
        QVERIFY(paths[0] != paths[1]);
        QCOMPARE(space.get("/file=" + paths[1].toString()).body, speech);
        // The folder is worked out from the path now, because the files are about to go.
        const QString root = storeRoot(paths[0].toString());
        // Each try fetches the file again, so this also shows that reading a file does not renew
        // its time.
        QTRY_COMPARE_WITH_TIMEOUT(space.get("/file=" + paths[1].toString()).status, 404, 5000);
        // No upload's folder is left in the store's.
        QVERIFY(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void everyTerminationSignalRemovesTheStoredFiles_data() {
        // By default each of these signals ends a process at once, with no chance to clean up, so
        // the Space has to handle every one of them.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void everyTerminationSignalRemovesTheStoredFiles() {
        QFETCH(int, signal);
        SpaceProcess space;
        const HttpReply uploaded = space.upload({speech});
        QCOMPARE(uploaded.status, 200);
        const QString root = storeRoot(uploaded.json()[0].toString());
        // Without this, the last check would pass just as well if the folder had never been there.
        QVERIFY(QFileInfo::exists(root));
        // Clients still on the queue when it ends go with the server, not after it.
        QueueClient waiting(space);
        QCOMPARE(waiting.next()["msg"].toString(), "send_hash");
        waiting.send({{"fn_index", 0}, {"session_hash", "waiting"}});
        // The estimate shows that the client has joined the queue, so the signal finds it there.
        QCOMPARE(waiting.next()["msg"].toString(), "estimation");
        QCOMPARE(::kill(pid_t(space.processId()), signal), 0);
        QVERIFY(space.waitForCleanExit());
        QVERIFY(!QFileInfo::exists(root));
    }

    void aJobUnderWayIsAnsweredBeforeTheSpaceEnds() {
        // The 300 ms stretch out the generation, so that the signal arrives while the job is still
        // running.
        SpaceProcess space({"--generate-ms", "300"});
        const HttpReply uploaded = space.upload({speech});
        QCOMPARE(uploaded.status, 200);
        QJsonArray inputs = runInputs(uploaded.json()[0].toString());
        // Inputs go by position: 0 is the task and 4 the text. A text task gives back words that
        // can be compared at the end.
        inputs[0] = "T2TT (Text to Text translation)";
        inputs[4] = "one two three four";

        QueueClient running(space);
        QCOMPARE(running.next()["msg"].toString(), "send_hash");
        running.send({{"fn_index", 0}, {"session_hash", "running"}});
        QCOMPARE(running.next()["msg"].toString(), "estimation");
        QCOMPARE(running.next()["msg"].toString(), "send_data");
        running.send({{"fn_index", 0}, {"session_hash", "running"}, {"data", inputs}});
        QCOMPARE(running.next()["msg"].toString(), "process_starts");
        // Waiting for this message makes sure that the job is under way, and not merely queued,
        // when the signal is sent.
        QCOMPARE(running.next()["msg"].toString(), "process_generating");
        QueueClient waiting(space);
        QCOMPARE(waiting.next()["msg"].toString(), "send_hash");
        waiting.send({{"fn_index", 0}, {"session_hash", "waiting"}});
        QCOMPARE(waiting.next()["msg"].toString(), "estimation");

        QCOMPARE(::kill(pid_t(space.processId()), SIGTERM), 0);
        QJsonObject last;
        // Reads on until the server ends the connection, so the message kept is really the last
        // one and nothing follows the completion.
        for (QJsonObject message = running.next(); !message.isEmpty(); message = running.next())
            last = message;
        QCOMPARE(last["msg"].toString(), "process_completed");
        QCOMPARE(last["success"], QJsonValue(true));
        QCOMPARE(last["output"].toObject()["data"][1].toString(), "one two three four");
        // The waiting job does not start; its client is let go.
        QVERIFY(waiting.waitClosed());
        // Checked last: the process may end only after the running job has been answered and the
        // waiting client released.
        QVERIFY(space.waitForCleanExit());
    }
};

// Runs on a QCoreApplication, so the tests need no display. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(HostileRequestsTest)
#include "hostile_requests_test.moc"
