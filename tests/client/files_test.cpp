/*
 * Runs the client's file handling against a local TestServer and compares both the returned JSON
 * and the requests the server recorded. Input values go through handle_blob, which uploads files
 * or inlines them; upload_files is driven directly for batching and failures; normalise_outputs is
 * checked on plain JSON with no server. Table slots ending in _data supply rows that the slot of
 * the same name fetches by column name. The request limit outlives a slot, so a slot that changes
 * it has to put 2s back for those that follow.
 */
#include "client/files.h"
#include "client/settings.h"
#include "tests/client/fixtures.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds the description that handle_blob reads: the component at index i describes the value at
// index i, so {"Image"} gives {"parameters": [{"component": "Image"}]}.
QJsonObject parameters(const QStringList& components) {
    QJsonArray list;
    for (const QString& component : components)
        list.append(QJsonObject{{"component", component}});
    return {{"parameters", list}};
}

// The record an uploaded file is replaced by. The null "data" entry matters, because QJsonObject
// equality tells a key holding null from an absent key.
QJsonObject reference(const QString& path) {
    return {{"is_file", true}, {"name", path}, {"data", QJsonValue()}};
}

// Wraps a FileValue in a QVariant so that it can sit among ordinary values, in lists or in maps.
// The default name is empty, and such a file is expected to be sent under the file name "blob".
QVariant file(const QByteArray& content = "RIFFdata", const QString& type = "audio/wav",
              const QString& name = {}) {
    return QVariant::fromValue(gradio::FileValue{content, type, name});
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration;
// initTestCase comes first, once, and a _data slot is called for its table instead of being run as
// a test.
class FilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gradio::settings::setRequestLimit(2s); }

    void sameFileTwiceUploadsTwice() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        // One QVariant is passed at indexes 2 and 3, yet two requests are expected: equal files
        // are not merged into one upload.
        const QVariant recording = file();
        const QJsonArray values = await(gradio::handle_blob(
            server.address(), {"S2ST", "file", recording, recording, "Howdy!"},
            parameters({"Dropdown", "Radio", "Audio", "Audio", "Textbox"}), "hf_tok"));
        const auto uploads = server.requestsTo("/upload");
        QCOMPARE(uploads.size(), 2);
        QStringList paths{values[2].toObject().value("name").toString(),
                          values[3].toObject().value("name").toString()};
        // Sorting keeps the test independent of which of the two uploads reached the server first
        // and got number 0.
        paths.sort();
        QCOMPARE(paths, QStringList({"/tmp/uploads/0/blob", "/tmp/uploads/1/blob"}));
        // The expected record is built from the value's own name, so this checks the remaining
        // fields whichever path the value received.
        QCOMPARE(values[2].toObject(), reference(values[2].toObject().value("name").toString()));
        QCOMPARE(values[0], QJsonValue("S2ST"));
        QCOMPARE(values[4], QJsonValue("Howdy!"));
        for (const auto& upload : uploads) {
            QCOMPARE(upload.headers.value("authorization"), "Bearer hf_tok");
            const auto parts = TestServer::multipartParts(upload);
            QCOMPARE(parts.size(), 1);
            QCOMPARE(parts[0].name, "files");
            QCOMPARE(parts[0].fileName, "blob");
            QCOMPARE(parts[0].contentType, "audio/wav");
            QCOMPARE(parts[0].data, "RIFFdata");
        }
    }

    void replacements_data() {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<QJsonArray>("expected");
        // The three bytes "PNG" encode to "UE5H", so the expected value is
        // "data:image/png;base64,UE5H".
        const QString png =
            "data:image/png;base64," + QString::fromLatin1(QByteArray("PNG").toBase64());
        // Each row gets a fresh server whose numbering starts at 0, so this is the path of a row's
        // first upload.
        const QString path = "/tmp/uploads/0/blob";
        QTest::newRow("no files, no request")
            << QVariantList{"text", 3, true} << QStringList{} << 0 << QJsonArray{"text", 3, true};
        // An invalid QVariant and one holding nullptr both have to become JSON null, without an
        // upload even though the component is Audio.
        QTest::newRow("null stays null")
            << QVariantList{QVariant(), QVariant::fromValue(nullptr)}
            << QStringList{"Audio", "Audio"} << 0 << QJsonArray{QJsonValue(), QJsonValue()};
        QTest::newRow("image becomes a data URL") << QVariantList{file("PNG", "image/png")}
                                                  << QStringList{"Image"} << 0 << QJsonArray{png};
        // Inlining reaches through lists: the image one level down and the one two levels down
        // both become data URLs, with the nesting kept.
        QTest::newRow("images inside lists")
            << QVariantList{QVariantList{file("PNG", "image/png"),
                                         QVariantList{file("PNG", "image/png")}}}
            << QStringList{"Image"} << 0 << QJsonArray{QJsonArray{png, QJsonArray{png}}};
        // Unlike a list, a map stops the inlining: the same image under the same component is
        // uploaded and its reference stays under the original key.
        QTest::newRow("record at the top level uploads")
            << QVariantList{QVariantMap{{"picture", file("PNG", "image/png")}}}
            << QStringList{"Image"} << 1 << QJsonArray{QJsonObject{{"picture", reference(path)}}};
        // In a gallery the file becomes the path string itself, not a reference record, and the
        // caption beside it passes through.
        QTest::newRow("gallery gets bare paths")
            << QVariantList{QVariantList{QVariantList{file(), "caption"}}} << QStringList{"Gallery"}
            << 1 << QJsonArray{QJsonArray{QJsonArray{path, "caption"}}};
        // Without a description nothing says the value is for an Image, so the image/png type
        // alone does not lead to inlining.
        QTest::newRow("no description: uploaded")
            << QVariantList{file("PNG", "image/png")} << QStringList{} << 1
            << QJsonArray{reference(path)};
    }
    void replacements() {
        QFETCH(QVariantList, values);
        QFETCH(QStringList, components);
        QFETCH(int, uploads);
        QFETCH(QJsonArray, expected);
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        // An empty component list stands for a description with no "parameters" key at all, which
        // differs from one with an empty list.
        const QJsonObject description =
            components.isEmpty() ? QJsonObject() : parameters(components);
        QCOMPARE(await(gradio::handle_blob(server.address(), values, description, {})), expected);
        QCOMPARE(server.requestsTo("/upload").size(), uploads);
        // An empty token must leave the header out. The check is guarded because a row without
        // uploads has no first request to index.
        if (uploads > 0)
            QVERIFY(!server.requestsTo("/upload")[0].headers.contains("authorization"));
    }

    // 2500 files have to be split into requests of 1000, 1000 and 500 parts. File i holds the text
    // of i, so the last part of the third request, at index 499, must be 1000 + 1000 + 499 = 2499.
    void batchesOfAThousand() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        QList<gradio::FileValue> files;
        for (int i = 0; i < 2500; ++i)
            files.append({QByteArray::number(i), "text/plain", QString("f%1.txt").arg(i)});
        // Qt takes a few seconds to stream a thousand parts, and half a minute or more in the
        // sanitizer build on a busy machine: as long as a file's whole deadline.
        gradio::settings::setRequestLimit(gradio::settings::fileDeadline());
        const QJsonArray paths = await(gradio::upload_files(server.address(), files, {}), 180000);
        // Put back before the comparisons, since a failing QCOMPARE returns from the slot at once
        // and would leave the long limit in force.
        gradio::settings::setRequestLimit(2s);
        const auto uploads = server.requestsTo("/upload");
        QCOMPARE(uploads.size(), 3);
        QCOMPARE(TestServer::multipartParts(uploads[0]).size(), 1000);
        QCOMPARE(TestServer::multipartParts(uploads[1]).size(), 1000);
        const auto last = TestServer::multipartParts(uploads[2]);
        QCOMPARE(last.size(), 500);
        QCOMPARE(last[499].data, "2499");
        QCOMPARE(last[499].name, "files");
        QCOMPARE(last[499].fileName, "f2499.txt");
        // The server's numbering runs on across requests, so path i matching file i shows that the
        // replies are joined in batch order: file 1000, the first of the second batch, must get
        // /tmp/uploads/1000/blob.
        QCOMPARE(paths.size(), 2500);
        for (int i = 0; i < 2500; ++i)
            QCOMPARE(paths[i].toString(), QString("/tmp/uploads/%1/blob").arg(i));
    }

    void failedUploads_data() {
        QTest::addColumn<TestServer::Response>("reply");
        QTest::addColumn<QString>("error"); // a pattern of the error text
        QTest::addColumn<Cause>("cause");
        // The pattern has no closing $, so the text after "within" is left open.
        QTest::newRow("no answer")
            << TestServer::Response{200, {}, {}, true}
            << "^Connection errored out: No answer from 127.0.0.1 within" << Cause::ConnectionLost;
        // The reason phrase after the status is matched loosely, while the body must be quoted in
        // full. The patterns for 413 and 500 also admit spaces, as in "Internal Server Error".
        QTest::newRow("not JSON")
            << TestServer::Response{200, "<html>busy</html>"}
            << "^The upload failed with status 200 [A-Za-z]+: <html>busy</html>$"
            << Cause::Unusable;
        // When the body is an object with "detail", or with "error" as in the next row, that text
        // is reported in place of the raw JSON.
        QTest::newRow("too large, detail")
            << TestServer::json(QJsonObject{{"detail", "File too large."}}, 413)
            << "^The upload failed with status 413 [A-Za-z ]+: File too large.$" << Cause::Unusable;
        QTest::newRow("server error, error")
            << TestServer::json(QJsonObject{{"error", "Disk full"}}, 500)
            << "^The upload failed with status 500 [A-Za-z ]+: Disk full$" << Cause::Unusable;
        // A JSON array is not enough: its elements must be strings, and numbers count as a failed
        // upload despite status 200. The optional spaces accept either spacing of the quoted
        // array.
        QTest::newRow("not paths")
            << TestServer::json(QJsonArray{1, 2})
            << R"(^The upload failed with status 200 [A-Za-z]+: \[ ?1, ?2 ?\]$)" << Cause::Unusable;
    }
    void failedUploads() {
        QFETCH(TestServer::Response, reply);
        QFETCH(QString, error);
        QFETCH(Cause, cause);
        TestServer server;
        server.route("POST", "/upload", reply);
        // The row without an answer has to wait out the whole limit, so a short one keeps the test
        // quick.
        gradio::settings::setRequestLimit(300ms);
        const Failure failure =
            awaitFailure(gradio::upload_files(server.address(), {{"x", "text/plain", {}}}, {}));
        gradio::settings::setRequestLimit(2s);
        QCOMPARE(failure.cause(), cause);
        QVERIFY2(QRegularExpression(error).match(failure.detail()).hasMatch(),
                 qPrintable(failure.detail()));
    }

    void uploadStatusIsNotRead() {
        // Only the body counts: a list of paths is taken whatever the status.
        TestServer server;
        // The same status 500 fails in the "server error, error" row, where the body is an object
        // instead of a list of paths.
        server.route("POST", "/upload", TestServer::json(QJsonArray{"/srv/a"}, 500));
        QCOMPARE(await(gradio::upload_files(server.address(), {{"x", "text/plain", {}}}, {})),
                 QJsonArray{"/srv/a"});
    }

    void outputNormalisation_data() {
        QTest::addColumn<QString>("component"); // empty: no description
        QTest::addColumn<QJsonValue>("output");
        QTest::addColumn<QString>("rootUrl");
        QTest::addColumn<QJsonValue>("expected");
        const QString root = "http://127.0.0.1:9";
        const QJsonObject record{{"is_file", true},
                                 {"name", "/tmp/a b.wav"},
                                 {"size", 4},
                                 {"orig_name", "a b.wav"},
                                 {"data", QJsonValue()}};
        QJsonObject addressed = record;
        // With an empty root URL the address is the server's root, "/file=" and the record's name.
        // The space in the name stays as it is, without percent-encoding.
        addressed.insert("data", root + "/file=/tmp/a b.wav");
        QJsonObject proxied = record;
        proxied.insert("data", "/proxy=https://x.hf.space/file=/tmp/a b.wav");
        QTest::newRow("file record") << "File" << QJsonValue(record) << "" << QJsonValue(addressed);
        QTest::newRow("file record, root URL")
            << "File" << QJsonValue(record) << "https://x.hf.space/" << QJsonValue(proxied);
        // Plain text from a File component is wrapped in a record with the fixed name "file_data",
        // the text becoming its data.
        QTest::newRow("file text")
            << "File" << QJsonValue("hello") << ""
            << QJsonValue(QJsonObject{{"name", "file_data"}, {"data", "hello"}});
        QTest::newRow("file null") << "File" << QJsonValue() << "" << QJsonValue();
        // List elements are treated one by one, so a null keeps its place beside an addressed
        // record.
        QTest::newRow("file list") << "File" << QJsonValue(QJsonArray{record, QJsonValue()}) << ""
                                   << QJsonValue(QJsonArray{addressed, QJsonValue()});
        QTest::newRow("file, other record") << "File" << QJsonValue(QJsonObject{{"name", "x"}})
                                            << "" << QJsonValue(QJsonObject{{"name", "x"}});
        // A gallery entry that is a bare record comes out as a pair with a null caption, so the
        // result has one shape throughout.
        QTest::newRow("gallery pairs and singles")
            << "Gallery" << QJsonValue(QJsonArray{QJsonArray{record, "cat"}, record}) << ""
            << QJsonValue(
                   QJsonArray{QJsonArray{addressed, "cat"}, QJsonArray{addressed, QJsonValue()}});
        QTest::newRow("audio file record")
            << "Audio" << QJsonValue(record) << "" << QJsonValue(addressed);
        // Without a description the record is recognised by its own "is_file"; the last row, which
        // lacks that key, comes back unchanged.
        QTest::newRow("no description, record")
            << "" << QJsonValue(record) << "" << QJsonValue(addressed);
        QTest::newRow("text stays")
            << "Textbox" << QJsonValue("hello") << "" << QJsonValue("hello");
        QTest::newRow("record without is_file stays")
            << "" << QJsonValue(QJsonObject{{"name", "n"}}) << ""
            << QJsonValue(QJsonObject{{"name", "n"}});
    }
    void outputNormalisation() {
        QFETCH(QString, component);
        QFETCH(QJsonValue, output);
        QFETCH(QString, rootUrl);
        QFETCH(QJsonValue, expected);
        // One "returns" entry describes the single output passed below. An empty component name
        // gives an empty description instead of an entry with an empty name.
        const QJsonObject description =
            component.isEmpty()
                ? QJsonObject()
                : QJsonObject{{"returns", QJsonArray{QJsonObject{{"component", component}}}}};
        const QJsonArray out = gradio::normalise_outputs(QJsonArray{output}, description,
                                                         "http://127.0.0.1:9", rootUrl);
        QCOMPARE(out, QJsonArray{expected});
    }
};

// Provides main with a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FilesTest)
#include "files_test.moc"
