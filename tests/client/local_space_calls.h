#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the tests against a real local Space share: a recording to send, the fetching of what
// came back, and zarnu-call run as a process.

// Half a second of a 440 Hz tone at 16 kHz, mono: what the echo Space gives back unchanged.
QByteArray recording();

// The seven inputs of "/run" with a file value (or null) for both recordings.
QVariantList runInputs(const QVariant& file);

// The body of a GET, or nothing when it failed.
QByteArray fetch(const QString& address);

struct CallResult {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QByteArray out, err;
};

// Runs zarnu-call to its end (a minute at most), with the event loop running meanwhile.
CallResult runCall(const QStringList& arguments, const QProcessEnvironment& environment = {});
