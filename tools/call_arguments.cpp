#include "tools/call_arguments.h"

#include "client/file_value.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>

const char* const callUsage =
    "usage: zarnu-call REFERENCE ENDPOINT [--data JSON-ARRAY] [--file INDEX=PATH[:MEDIA-TYPE]]...\n"
    "                  [--token-env NAME] [--wake-limit SECONDS] [--job-limit SECONDS]\n"
    "       zarnu-call --help | --version\n";

const char* const callHelp =
    "Runs one endpoint of a Gradio application or Hugging Face Space and writes every connection\n"
    "status record and job event to standard output, one JSON object a line.\n"
    "\n"
    "  REFERENCE                       a hub id (owner/name), a Space address or the address of\n"
    "                                  any Gradio server\n"
    "  ENDPOINT                        an endpoint name such as /run, or its number (fn_index)\n"
    "  --data JSON-ARRAY               the inputs (default [])\n"
    "  --file INDEX=PATH[:MEDIA-TYPE]  input INDEX becomes the file at PATH; may be repeated\n"
    "  --token-env NAME                a Hugging Face token, read from the environment variable\n"
    "                                  NAME\n"
    "  --wake-limit SECONDS            how long to wait for a sleeping Space to wake up (default\n"
    "                                  600)\n"
    "  --job-limit SECONDS             how long the job may run in all, however lively the\n"
    "                                  server (default 600)\n"
    "  --help                          show this text and exit\n"
    "  --version                       show the version and exit\n"
    "\n"
    "Exit status: 0 when the endpoint yields its data, 1 when the connection or the job fails,\n"
    "2 for bad arguments.\n";

namespace {

struct FileArgument {
    int index = 0;
    QString path;
    QString mediaType;
};

// A number of seconds from 0 (excluded) to a week, as the limits take them.
std::optional<std::chrono::milliseconds> parseSeconds(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 7 * 24 * 3600)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
}

// INDEX=PATH[:MEDIA-TYPE]; a suffix counts as a media type only when it looks like one, so
// paths with ":" in them still work.
std::optional<FileArgument> parseFile(const QString& text, QString& error) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d+)=(.+?)(?::([A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        error = QStringLiteral("--file takes INDEX=PATH[:MEDIA-TYPE], not \"%1\".").arg(text);
        return std::nullopt;
    }
    bool ok = false;
    const int index = match.captured(1).toInt(&ok);
    if (!ok || index > 10'000) {
        error = QStringLiteral("--file index %1 is out of range.").arg(match.captured(1));
        return std::nullopt;
    }
    return FileArgument{index, match.captured(2), match.captured(3)};
}

} // namespace

std::optional<CallArguments> parseCallArguments(const QStringList& arguments, QString& error) {
    const QCommandLineOption dataOption(QStringLiteral("data"), {}, QStringLiteral("JSON-ARRAY"),
                                        QStringLiteral("[]"));
    const QCommandLineOption fileOption(QStringLiteral("file"), {},
                                        QStringLiteral("INDEX=PATH[:MEDIA-TYPE]"));
    const QCommandLineOption tokenOption(QStringLiteral("token-env"), {}, QStringLiteral("NAME"));
    const QCommandLineOption wakeOption(QStringLiteral("wake-limit"), {}, QStringLiteral("SECONDS"),
                                        QStringLiteral("600"));
    const QCommandLineOption jobOption(QStringLiteral("job-limit"), {}, QStringLiteral("SECONDS"),
                                       QStringLiteral("600"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    QCommandLineParser parser;
    parser.addOptions(
        {dataOption, fileOption, tokenOption, wakeOption, jobOption, helpOption, versionOption});
    // parse() skips the first entry as the program name.
    if (!parser.parse(QStringList{QStringLiteral("zarnu-call")} + arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    CallArguments call;
    if (parser.isSet(helpOption) || parser.isSet(versionOption)) {
        call.action = parser.isSet(helpOption) ? CallArguments::Action::ShowHelp
                                               : CallArguments::Action::ShowVersion;
        return call;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        error = QStringLiteral("Give a REFERENCE and an ENDPOINT.");
        return std::nullopt;
    }

    call.reference = positional[0];
    bool isNumber = false;
    const int fnIndex = positional[1].toInt(&isNumber);
    call.endpoint = isNumber ? QVariant(fnIndex) : QVariant(positional[1]);

    QJsonParseError parseError;
    const QJsonDocument data =
        QJsonDocument::fromJson(parser.value(dataOption).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !data.isArray()) {
        error = QStringLiteral("--data must be a JSON array.");
        return std::nullopt;
    }
    call.data = data.array().toVariantList();

    static const QMimeDatabase mimeTypes;
    for (const QString& text : parser.values(fileOption)) {
        const auto parsed = parseFile(text, error);
        if (!parsed)
            return std::nullopt;
        const FileArgument& file = *parsed;
        QFile source(file.path);
        if (!source.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read %1: %2").arg(file.path, source.errorString());
            return std::nullopt;
        }
        const QByteArray content = source.readAll();
        const QString mediaType =
            file.mediaType.isEmpty()
                ? mimeTypes.mimeTypeForFileNameAndData(file.path, content).name()
                : file.mediaType;
        while (call.data.size() <= file.index)
            call.data.append(QVariant::fromValue(nullptr));
        call.data[file.index] = QVariant::fromValue(
            gradio::FileValue{content, mediaType, QFileInfo(file.path).fileName()});
    }

    for (const auto& [option, limit] :
         {std::pair{&wakeOption, &call.wakeLimit}, std::pair{&jobOption, &call.jobLimit}}) {
        const auto seconds = parseSeconds(parser.value(*option));
        if (!seconds) {
            error = QStringLiteral("--%1 takes a number of seconds, not \"%2\".")
                        .arg(option->names().constFirst(), parser.value(*option));
            return std::nullopt;
        }
        *limit = *seconds;
    }

    const QString tokenVariable = parser.value(tokenOption);
    if (!tokenVariable.isEmpty()) {
        call.token = qEnvironmentVariable(tokenVariable.toLocal8Bit().constData());
        if (call.token.isEmpty()) {
            error =
                QStringLiteral("The environment variable %1 holds no token.").arg(tokenVariable);
            return std::nullopt;
        }
    }
    return call;
}
