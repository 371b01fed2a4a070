#include "call_arguments.h"

#include "file_value.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>

const char* const callUsage =
    "usage: zarnu-call REFERENCE ENDPOINT [--data JSON-ARRAY] [--file INDEX=PATH[:MEDIA-TYPE]]... "
    "[--token-env NAME] [--wake-limit SECONDS]\n";

namespace {

struct FileArgument {
    int index = 0;
    QString path;
    QString mediaType;
};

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
    QCommandLineParser parser;
    parser.addOptions({dataOption, fileOption, tokenOption, wakeOption});
    // parse() skips the first entry as the program name.
    if (!parser.parse(QStringList{QStringLiteral("zarnu-call")} + arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        error = QStringLiteral("Give a REFERENCE and an ENDPOINT.");
        return std::nullopt;
    }

    CallArguments call;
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

    bool wakeLimitRead = false;
    const double wakeSeconds = parser.value(wakeOption).toDouble(&wakeLimitRead);
    if (!wakeLimitRead || wakeSeconds <= 0 || wakeSeconds > 7 * 24 * 3600) {
        error = QStringLiteral("--wake-limit takes a number of seconds, not \"%1\".")
                    .arg(parser.value(wakeOption));
        return std::nullopt;
    }
    call.wakeLimit = std::chrono::milliseconds(static_cast<qint64>(wakeSeconds * 1000));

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
