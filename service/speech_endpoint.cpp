#include "service/speech_endpoint.h"

#include "client/client.h"
#include "failure/failure.h"

#include <QJsonArray>

namespace {

constexpr int runInputCount = 7;
const QString recognisedLabel = QStringLiteral("Recognised text");

// The dropdown choices of a configuration component: plain names (3.x) or [label, value] pairs
// (4.x and later). Anything else in the list is left out.
QList<LanguageChoice> choicesOf(const QJsonObject& component) {
    QList<LanguageChoice> choices;
    for (const QJsonValue& choice :
         component.value("props").toObject().value("choices").toArray()) {
        if (choice.isString()) {
            choices.append({choice.toString(), choice.toString()});
        } else if (choice.isArray() && choice.toArray().size() == 2 &&
                   choice.toArray().at(0).isString()) {
            const QJsonValue value = choice.toArray().at(1);
            const QString name = choice.toArray().at(0).toString();
            choices.append({name, value.isString() ? value.toString() : name});
        }
    }
    return choices;
}

// The choices of the dependency's input at `position`, found by its component id.
QList<LanguageChoice> inputChoices(const QJsonObject& config, int fnIndex, int position) {
    const QJsonArray dependencies = config.value("dependencies").toArray();
    if (fnIndex < 0 || fnIndex >= dependencies.size())
        return {};
    const QJsonArray inputs = dependencies.at(fnIndex).toObject().value("inputs").toArray();
    if (position >= inputs.size())
        return {};
    const int id = inputs.at(position).toInt(-1);
    for (const QJsonValue& component : config.value("components").toArray())
        if (component.toObject().value("id").toInt(-2) == id)
            return choicesOf(component.toObject());
    return {};
}

// Where the endpoint's outputs hold the text the Space heard, by the label its API description
// gives it; -1 when none does.
int recognisedAt(const QJsonObject& description) {
    const QJsonArray returns = description.value("returns").toArray();
    for (qsizetype i = 0; i < returns.size(); ++i)
        if (returns.at(i).toObject().value("label").toString() == recognisedLabel)
            return int(i);
    return -1;
}

QString valueOf(const QList<LanguageChoice>& choices, const QString& name) {
    for (const LanguageChoice& choice : choices)
        if (choice.name == name)
            return choice.value;
    return name;
}

} // namespace

QVariantList SpeechEndpoint::inputs(const gradio::FileValue& recording, const QString& from,
                                    const QString& to) const {
    const QVariant file = QVariant::fromValue(recording);
    const QString source = valueOf(sourceLanguages, from);
    const QString target = valueOf(targetLanguages, to);
    if (shape == Shape::S2st)
        return {file, source, target};
    return {QStringLiteral("S2ST (Speech to Speech translation)"),
            QStringLiteral("file"),
            file,
            file,
            QStringLiteral("Howdy!"),
            source,
            target};
}

SpeechEndpoint speechEndpoint(const gradio::Client& client) {
    if (!client.api_info())
        throw Failure(Cause::Undescribed, QStringLiteral("This Space did not describe its API, so "
                                                         "it cannot be asked to translate."));
    const QJsonObject named = client.api_info()->value("named_endpoints").toObject();
    SpeechEndpoint endpoint;
    int sourceAt = 0;
    if (named.value("/run").toObject().value("parameters").toArray().size() == runInputCount) {
        endpoint.shape = SpeechEndpoint::Shape::Run;
        endpoint.name = QStringLiteral("/run");
        sourceAt = 5;
    } else if (named.contains("/s2st")) {
        endpoint.shape = SpeechEndpoint::Shape::S2st;
        endpoint.name = QStringLiteral("/s2st");
        sourceAt = 1;
    } else {
        throw Failure(Cause::NoSpeechTranslation,
                      QStringLiteral("This Space offers no speech-to-speech translation."));
    }
    endpoint.recognisedOutput = recognisedAt(named.value(endpoint.name).toObject());
    const int fnIndex = client.endpoints().value(endpoint.name.mid(1), -1);
    endpoint.sourceLanguages = inputChoices(client.config(), fnIndex, sourceAt);
    endpoint.targetLanguages = inputChoices(client.config(), fnIndex, sourceAt + 1);
    return endpoint;
}

Translation readTranslation(const QJsonObject& dataEvent, int recognisedOutput) {
    const QJsonArray outputs = dataEvent.value("data").toArray();
    const QJsonValue speech =
        outputs.isEmpty() ? QJsonValue() : outputs.first().toObject().value("data");
    if (!speech.isString() || speech.toString().isEmpty())
        throw Failure(Cause::Unusable, QStringLiteral("Invalid response from Gradio."));
    // Past the end, and before the speech, there is no text to read.
    const auto textAt = [&outputs](int index) {
        return index > 0 ? outputs.at(index).toString() : QString();
    };
    return {speech.toString(), textAt(1), textAt(recognisedOutput)};
}
