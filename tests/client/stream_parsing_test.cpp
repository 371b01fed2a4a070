// The pieces that read server-sent event streams: the line reader and the patcher of outputs a
// generating job sends as edits.
#include "client/diff_patch.h"
#include "client/sse_lines.h"
#include "failure/failure.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Feeds the stream in pieces of the given size (0: all at once) and gathers every event.
QList<QByteArray> readInPieces(const QByteArray& stream, qsizetype piece) {
    gradio::SseLineReader reader;
    QList<QByteArray> events;
    const qsizetype step = piece > 0 ? piece : stream.size();
    for (qsizetype at = 0; at < stream.size(); at += step)
        events += reader.feed(QByteArrayView(stream).sliced(at, qMin(step, stream.size() - at)));
    return events;
}

} // namespace

class StreamParsingTest : public QObject {
    Q_OBJECT
private slots:
    void readerFindsEveryEventInAnyChunking_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<QByteArray>>("events");
        const QList<QByteArray> two{R"({"msg":"estimation"})", R"({"msg":"process_starts"})"};
        QTest::newRow("\\n line ends")
            << QByteArray(
                   "data: {\"msg\":\"estimation\"}\n\ndata: {\"msg\":\"process_starts\"}\n\n")
            << two;
        QTest::newRow("\\r\\n line ends")
            << QByteArray("data: {\"msg\":\"estimation\"}\r\n\r\n"
                          "data: {\"msg\":\"process_starts\"}\r\n\r\n")
            << two;
        QTest::newRow("\\r line ends")
            << QByteArray(
                   "data: {\"msg\":\"estimation\"}\r\rdata: {\"msg\":\"process_starts\"}\r\r")
            << two;
        QTest::newRow("comments and other fields are dropped")
            << QByteArray(
                   ": keep-alive\r\n\r\nevent: x\nid: 7\nretry: 10\n"
                   "data: {\"msg\":\"estimation\"}\n\n:\n\ndata:{\"msg\":\"process_starts\"}\n\n")
            << two;
        QTest::newRow("data lines of one event are joined")
            << QByteArray("data: first\ndata:  second\ndata\n\n")
            << QList<QByteArray>{"first\n second\n"};
        QTest::newRow("an event without its empty line is not yet complete")
            << QByteArray("data: {\"msg\":\"estimation\"}\n\ndata: {\"msg\":\"log\"}\n")
            << two.mid(0, 1);
    }
    void readerFindsEveryEventInAnyChunking() {
        QFETCH(QByteArray, stream);
        QFETCH(QList<QByteArray>, events);
        for (const qsizetype piece : {0, 1, 2, 3, 7}) {
            QCOMPARE(readInPieces(stream, piece), events);
        }
    }

    void readerTakesLongLines() {
        // Servers send whole outputs in one line: a 5 MB one arrives whole, in network-sized
        // pieces, and the events after it are still found.
        const QByteArray text(5 * 1024 * 1024, 'a');
        const QByteArray message = "{\"msg\":\"process_completed\",\"text\":\"" + text + "\"}";
        const QByteArray stream = "data: " + message + "\r\n\r\ndata: {}\r\n\r\n";
        const QList<QByteArray> events = readInPieces(stream, 16 * 1024);
        QCOMPARE(events.size(), 2);
        QVERIFY(events[0] == message);
        QCOMPARE(events[1], QByteArray("{}"));
    }

    void readerRefusesEventsBeyondItsLimit() {
        gradio::SseLineReader reader(1024);
        // The event completed before the oversized one still counts.
        QCOMPARE(reader.feed("data: 0\n\ndata: " + QByteArray(2000, 'x')), QList<QByteArray>{"0"});
        QVERIFY(reader.overflowed());
        // Also when the oversized event arrives whole, in one piece.
        gradio::SseLineReader whole(1024);
        QCOMPARE(whole.feed("data: " + QByteArray(2000, 'x') + "\n\ndata: 2\n\n"),
                 QList<QByteArray>{"2"});
        QVERIFY(whole.overflowed());
        // It goes on with the next event rather than staying stuck on the refused one.
        QCOMPARE(reader.feed("\n\ndata: 1\n\n"), QList<QByteArray>{"1"});
    }

    void patcherAppliesEdits_data() {
        QTest::addColumn<QJsonValue>("before");
        QTest::addColumn<QJsonValue>("edits");
        QTest::addColumn<QJsonValue>("after"); // null when the edits must be refused

        const auto row = [](const char* name, const char* before, const char* edits,
                            const char* after) {
            QTest::newRow(name) << json(before) << json(edits) << json(after);
        };
        row("no edits", R"("same")", "[]", R"("same")");
        row("replace the whole value", "null", R"([["replace", [], {"path": "/x.wav"}]])",
            R"({"path": "/x.wav"})");
        row("append to a text", R"("one")", R"([["append", [], " two"]])", R"("one two")");
        row("append to a list", "[1]", R"([["append", [], 2]])", "[1,2]");
        row("add to a record", R"({"a": 1})", R"([["add", ["b"], 2]])", R"({"a":1,"b":2})");
        row("add into a list", "[1,3]", R"([["add", [1], 2]])", "[1,2,3]");
        row("add at a list's end", "[1]", R"([["add", [1], 2]])", "[1,2]");
        row("delete from a record", R"({"a": 1, "b": 2})", R"([["delete", ["a"], null]])",
            R"({"b":2})");
        row("delete from a list", "[1,2,3]", R"([["delete", [0]]])", "[2,3]");
        row("nested path", R"({"rows": [["a", "b"], ["c", "d"]]})",
            R"([["append", ["rows", 1, 0], "!"], ["replace", ["rows", 0, 1], "B"]])",
            R"({"rows": [["a", "B"], ["c!", "d"]]})");
        row("negative index counts from the end", R"(["x", "y"])", R"([["append", [-1], "z"]])",
            R"(["x", "yz"])");
        row("edits apply in order", R"("")",
            R"([["append", [], "a"], ["append", [], "b"], ["replace", [], "c"]])", R"("c")");

        row("missing record key on the way", R"({"a": {}})", R"([["replace", ["b", "c"], 1]])",
            "null");
        row("index past the end", "[1]", R"([["replace", [1], 2]])", "null");
        row("index beyond any integer", "[1]", R"([["add", [-1e120], 2]])", "null");
        row("index into a text", R"("abc")", R"([["replace", [0], "x"]])", "null");
        row("append to a number", "1", R"([["append", [], 2]])", "null");
        row("append a number to a text", R"("a")", R"([["append", [], 2]])", "null");
        row("delete a missing key", R"({})", R"([["delete", ["a"], null]])", "null");
        row("delete the whole value", R"("a")", R"([["delete", [], null]])", "null");
        row("unknown op", R"("a")", R"([["move", [], "b"]])", "null");
        row("edit is not a list", R"("a")", R"(["append"])", "null");
        row("path is not a list", R"("a")", R"([["append", "x", "b"]])", "null");
        row("fractional index", "[1,2]", R"([["replace", [0.5], 3]])", "null");
    }
    void patcherAppliesEdits() {
        QFETCH(QJsonValue, before);
        QFETCH(QJsonValue, edits);
        QFETCH(QJsonValue, after);
        if (after.isNull()) {
            QVERIFY_THROWS_EXCEPTION(Failure, gradio::applyDiff(before, edits.toArray()));
            return;
        }
        QCOMPARE(gradio::applyDiff(before, edits.toArray()), after);
    }
};

QTEST_GUILESS_MAIN(StreamParsingTest)
#include "stream_parsing_test.moc"
