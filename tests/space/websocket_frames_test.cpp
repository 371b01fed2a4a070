// The local Space's reader of WebSocket frames, on byte streams a socket test cannot shape: the
// same frames cut at every point, lengths in all three sizes, and what follows a failure.
#include "space/websocket_frames.h"
#include "tests/space/client_frame.h"

#include <QTest>

Q_DECLARE_METATYPE(WebSocketEvent)

namespace {

constexpr qsizetype limit = 256 * 1024;

using Kind = WebSocketEvent::Kind;

WebSocketEvent text(const QString& message) {
    return {Kind::Text, message, {}, 0};
}

QByteArray closePayload(quint16 code, const QByteArray& reason) {
    const char bytes[] = {char(code >> 8), char(code & 0xFF)};
    return QByteArray(bytes, 2) + reason;
}

// Everything a fresh reader makes of `stream` when it arrives in pieces of `piece` bytes.
QList<WebSocketEvent> readInPieces(const QByteArray& stream, qsizetype piece) {
    WebSocketFrameReader reader(limit);
    QList<WebSocketEvent> events;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        events +=
            reader.read(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
    return events;
}

} // namespace

class WebSocketFramesTest : public QObject {
    Q_OBJECT

private slots:
    void framesCutAnywhereReadAlike_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<WebSocketEvent>>("events");
        const QByteArray accented = QStringLiteral("héllo wörld").toUtf8();
        const qsizetype midLetter = accented.indexOf("\xc3\xb6") + 1;
        const QString long16(300, QLatin1Char('a'));
        const QString long64(70'000, QLatin1Char('b'));
        QTest::newRow("fragments cut inside a letter, a ping between them, lengths of all sizes")
            << clientFrame(0x01, accented.left(midLetter)) + clientFrame(0x89, "are you there?") +
                   clientFrame(0x80, accented.mid(midLetter)) + clientFrame(0x81, {}) +
                   clientFrame(0x81, long16.toUtf8()) + clientFrame(0x81, long64.toUtf8()) +
                   clientFrame(0x88, closePayload(1000, "bye")) + clientFrame(0x81, "after")
            << QList<WebSocketEvent>{{Kind::Ping, {}, "are you there?", 0},
                                     text(QStringLiteral("héllo wörld")),
                                     text({}),
                                     text(long16),
                                     text(long64),
                                     {Kind::Close, QStringLiteral("bye"), {}, 1000}};
        QTest::newRow("after a failure, only the close is read")
            << clientFrame(0x81, "plain", false) + clientFrame(0x81, "{}") +
                   clientFrame(0x89, "ping") + clientFrame(0x88, closePayload(1000, {}))
            << QList<WebSocketEvent>{
                   {Kind::Failure, QStringLiteral("A client's frames must be masked."), {}, 1002},
                   {Kind::Close, {}, {}, 1005}};
        QTest::newRow("a malformed close still ends the stream")
            << clientFrame(0x88, closePayload(1005, {})) + clientFrame(0x81, "after")
            << QList<WebSocketEvent>{{Kind::Failure,
                                      QStringLiteral("A client may not close with the code 1005."),
                                      {},
                                      1002},
                                     {Kind::Close, {}, {}, 1005}};
    }

    void framesCutAnywhereReadAlike() {
        QFETCH(QByteArray, stream);
        QFETCH(QList<WebSocketEvent>, events);
        for (const qsizetype piece :
             {stream.size(), qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(4096)}) {
            const QList<WebSocketEvent> read = readInPieces(stream, piece);
            QCOMPARE(read.size(), events.size());
            for (qsizetype i = 0; i < read.size(); ++i) {
                QCOMPARE(read[i].kind, events[i].kind);
                QCOMPARE(read[i].text, events[i].text);
                QCOMPARE(read[i].payload, events[i].payload);
                QCOMPARE(read[i].code, events[i].code);
            }
        }
    }
};

QTEST_GUILESS_MAIN(WebSocketFramesTest)
#include "websocket_frames_test.moc"
