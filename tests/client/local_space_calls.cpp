#include "tests/client/local_space_calls.h"

#include "tests/space/audio_fixture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

QByteArray recording() {
    return makeWav(16000, 1, 8000, [](int frame, int) {
        return static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * frame / 16000.0));
    });
}

QVariantList runInputs(const QVariant& file) {
    return {
        "S2ST (Speech to Speech translation)", "file", file, file, "Howdy!", "English", "French"};
}

QByteArray fetch(const QString& address) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(10000);
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : "";
    delete reply;
    return body;
}

CallResult runCall(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZARNU_CALL_EXECUTABLE), arguments);
    CallResult result;
    // The event loop runs meanwhile: the server may be this process's own.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    for (const QByteArray& line : result.out.split('\n'))
        if (!line.isEmpty())
            result.lines.append(QJsonDocument::fromJson(line).object());
    return result;
}
