#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <optional>

// What a zarnu-call command line asks for.
struct CallArguments {
    // A call, or only a text: the help (--help) or the version (--version).
    enum class Action { Call, ShowHelp, ShowVersion } action = Action::Call;
    QString reference;
    QVariant endpoint; // a name ("/run") or an fn_index (int)
    QVariantList data; // the inputs, with file values in place
    QString token;     // read from the environment variable named by --token-env
    // How long to wait for a sleeping Space to wake up (--wake-limit, 10 minutes by default).
    std::chrono::milliseconds wakeLimit{600'000};
    // How long the job may run in all, however lively the server (--job-limit, 10 minutes).
    std::chrono::milliseconds jobLimit{600'000};
};

// Reads the arguments after the program name; nullopt with a message in error when they are
// wrong (a missing value, JSON that is not an array, an unreadable file, an unset variable).
std::optional<CallArguments> parseCallArguments(const QStringList& arguments, QString& error);

// The command line's form, written after a wrong one; and the whole help of --help.
extern const char* const callUsage;
extern const char* const callHelp;
