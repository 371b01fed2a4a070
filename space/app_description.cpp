/*
 * Builds the JSON records a Gradio app gives out about itself, the config and the API info, for
 * two endpoints named "run" and "s2st". Both come from one table, made afresh by endpoints() from
 * the Description on each call, so labels, choices and default values agree between them. config()
 * flattens the table into components and click dependencies, while info() turns it into parameters
 * and returns under each endpoint's name. Throughout, usesFileData() on the protocol chooses
 * between the older shape, with serializer names, and the newer one, with FileData schemas. An
 * endpoint's position in the table is its function index, so the order of the rows matters.
 */
#include "space/app_description.h"

#include <QJsonArray>

namespace app_description {
namespace {

// One row of the table, filled by position in endpoints(), so a field added or moved here has to
// be matched in each row there. The char pointers are not owned; the rows point them at string
// literals.
struct Component {
    int id;
    const char* type;      // the front-end type in "/config"
    const char* component; // the class name in "/info"
    const char* label;
    // Starting value in the config, and in the info the default and the example. Audio rows hold
    // null.
    QJsonValue value;
    QStringList choices;
    // Marks a value that travels as a file: it selects the file serializer or the FileData schema,
    // and makes the parameter one without a default.
    bool file;
};

// The first entry is what the Task dropdown starts with, so reordering the list changes the
// default task.
const QStringList tasks{
    QStringLiteral("S2ST (Speech to Speech translation)"),
    QStringLiteral("S2TT (Speech to Text translation)"),
    QStringLiteral("T2ST (Text to Speech translation)"),
    QStringLiteral("T2TT (Text to Text translation)"),
    QStringLiteral("ASR (Automatic Speech Recognition)"),
};

// Gives a starting language the dropdown can really show. With names German and Spanish and
// "English" wanted, the result is "German"; with no names at all the wanted one stands, since
// configComponent() then lets the dropdown take custom values.
QJsonValue preferred(const QStringList& names, const QString& wanted) {
    if (names.contains(wanted) || names.isEmpty())
        return wanted;
    return names.first();
}

struct Endpoint {
    const char* apiName;
    QList<Component> inputs;
    QList<Component> outputs;
    // Component id of the button whose click starts this endpoint; config() adds that button
    // itself, as it is neither input nor output.
    int button;
};

// The seven inputs of "run" and three of "s2st" have to agree with runInputCount and
// s2stInputCount, because inputCount() answers from those constants without looking here. Likewise
// the order of the two endpoints has to match runIndex and s2stIndex.
QList<Endpoint> endpoints(const Description& d) {
    const QJsonValue source = preferred(d.sourceLanguages, QStringLiteral("English"));
    const QJsonValue target = preferred(d.targetLanguages, QStringLiteral("French"));
    // Ids are shared by the whole config, not counted per endpoint: 1 to 18 are taken, buttons
    // included, so a new component starts at 19.
    return {
        {"run",
         {
             {1, "dropdown", "Dropdown", "Task", tasks.first(), tasks, false},
             {2,
              "radio",
              "Radio",
              "Audio source",
              QStringLiteral("file"),
              {QStringLiteral("file"), QStringLiteral("microphone")},
              false},
             {3, "audio", "Audio", "Input speech (microphone)", QJsonValue::Null, {}, true},
             {4, "audio", "Audio", "Input speech (file)", QJsonValue::Null, {}, true},
             {5, "textbox", "Textbox", "Input text", QString(), {}, false},
             {6, "dropdown", "Dropdown", "Source language", source, d.sourceLanguages, false},
             {7, "dropdown", "Dropdown", "Target language", target, d.targetLanguages, false},
         },
         {
             {8, "audio", "Audio", "Translated speech", QJsonValue::Null, {}, true},
             {9, "textbox", "Textbox", "Translated text", QString(), {}, false},
             {17, "textbox", "Textbox", "Recognised text", QString(), {}, false},
         },
         10},
        {"s2st",
         {
             {11, "audio", "Audio", "Input speech", QJsonValue::Null, {}, true},
             {12, "dropdown", "Dropdown", "Source language", source, d.sourceLanguages, false},
             {13, "dropdown", "Dropdown", "Target language", target, d.targetLanguages, false},
         },
         {
             {14, "audio", "Audio", "Translated speech", QJsonValue::Null, {}, true},
             {15, "textbox", "Textbox", "Translated text", QString(), {}, false},
             {18, "textbox", "Textbox", "Recognised text", QString(), {}, false},
         },
         16},
    };
}

// 3.x lists a dropdown's choices by name; later versions as [label, value] pairs.
QJsonArray choiceList(const QStringList& choices, bool pairs) {
    // The name serves as both label and value, so "French" becomes either "French" or ["French",
    // "French"].
    QJsonArray list;
    for (const QString& choice : choices)
        list.append(pairs ? QJsonValue(QJsonArray{choice, choice}) : QJsonValue(choice));
    return list;
}

QJsonObject configComponent(const Component& c, const Description& d) {
    QJsonObject props{
        {"label", QString::fromUtf8(c.label)}, {"show_label", true}, {"visible", true},
        {"name", QString::fromUtf8(c.type)},   {"value", c.value},
    };
    if (!c.choices.isEmpty())
        props.insert("choices", choiceList(c.choices, usesFileData(d.protocol)));
    // The view compares the characters; comparing the bare pointers would compare addresses. A
    // dropdown without choices accepts typed names, otherwise no language could be entered when
    // none are listed.
    if (QByteArrayView(c.type) == "dropdown")
        props.insert("allow_custom_value", c.choices.isEmpty());
    QJsonObject component{{"id", c.id}, {"type", QString::fromUtf8(c.type)}, {"props", props}};
    if (!usesFileData(d.protocol))
        component.insert("serializer", c.file ? "FileSerializable" : "StringSerializable");
    return component;
}

QJsonObject fileDataSchema() {
    return {{"title", "FileData"},
            {"type", "object"},
            {"properties", QJsonObject{{"path", QJsonObject{{"type", "string"}}},
                                       {"url", QJsonObject{{"type", "string"}}},
                                       {"size", QJsonObject{{"type", "integer"}}},
                                       {"orig_name", QJsonObject{{"type", "string"}}},
                                       {"mime_type", QJsonObject{{"type", "string"}}},
                                       {"is_stream", QJsonObject{{"type", "boolean"}}},
                                       {"meta", QJsonObject{{"type", "object"}}}}},
            {"required", QJsonArray{"path"}}};
}

// Describes one component for the info record. `parameter` is true for inputs and matters only in
// the newer shape, where inputs also get a name, a default and an example.
QJsonObject infoItem(const Component& c, const Description& d, bool parameter) {
    const QString description =
        c.file ? QStringLiteral("filepath on your computer (or URL) of audio file") : QString();
    QJsonObject item{
        {"label", QString::fromUtf8(c.label)},
        {"component", QString::fromUtf8(c.component)},
    };
    if (!usesFileData(d.protocol)) {
        item.insert("type", QJsonObject{{"type", "string"}, {"description", description}});
        item.insert("python_type", QJsonObject{{"type", "str"}, {"description", description}});
        item.insert("serializer", c.file ? "FileSerializable" : "StringSerializable");
        // Null is no string, so audio rows carry no example here.
        if (c.value.isString())
            item.insert("example_input", c.value);
        return item;
    }
    QJsonObject schema = c.file ? fileDataSchema() : QJsonObject{{"type", "string"}};
    if (!c.choices.isEmpty()) {
        QJsonArray names;
        for (const QString& choice : c.choices)
            names.append(choice);
        schema.insert("enum", names);
    }
    item.insert("type", schema);
    item.insert("python_type",
                QJsonObject{{"type", c.file ? "filepath" : "str"}, {"description", description}});
    if (parameter) {
        // Derives the keyword name from the label: "Input speech (file)" becomes
        // "input_speech_file". Rewording a label therefore renames the parameter for callers that
        // pass it by name.
        QString name = QString::fromUtf8(c.label).toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        name.remove(QLatin1Char('('));
        name.remove(QLatin1Char(')'));
        item.insert("parameter_name", name);
        // A caller must supply each file, while the other inputs may be left out and fall back to
        // the component's value.
        item.insert("parameter_has_default", !c.file);
        item.insert("parameter_default", c.file ? QJsonValue::Null : c.value);
        item.insert(
            "example_input",
            c.file ? QJsonValue(QJsonObject{{"path", "https://example.com/audio.wav"},
                                            {"meta", QJsonObject{{"_type", "gradio.FileData"}}}})
                   : c.value);
    }
    return item;
}

// Keeps the table's order, which is the order in which a call's values are matched to components.
QJsonArray ids(const QList<Component>& components) {
    QJsonArray result;
    for (const Component& c : components)
        result.append(c.id);
    return result;
}

// Ties a button's click to its inputs and outputs. A null "queue" leaves the choice to the
// app-wide "enable_queue", which config() sets from the same flag, while false opts the endpoint
// out. "run" gets a null name when runNamed is off, yet keeps its place and so its index.
QJsonObject dependency(const Endpoint& endpoint, int index, const Description& d) {
    QJsonObject record{
        {"targets", QJsonArray{QJsonArray{endpoint.button, "click"}}},
        {"inputs", ids(endpoint.inputs)},
        {"outputs", ids(endpoint.outputs)},
        {"backend_fn", true},
        {"js", QJsonValue::Null},
        {"queue", d.queued ? QJsonValue(QJsonValue::Null) : QJsonValue(false)},
        {"api_name", index == runIndex && !d.runNamed
                         ? QJsonValue(QJsonValue::Null)
                         : QJsonValue(QString::fromUtf8(endpoint.apiName))},
        {"scroll_to_output", false},
        {"show_progress", "full"},
        {"every", QJsonValue::Null},
        {"batch", false},
        {"max_batch_size", 4},
        {"cancels", QJsonArray()},
        {"types", QJsonObject{{"continuous", false}, {"generator", d.generating}}},
        {"collects_event_data", false},
        {"trigger_after", QJsonValue::Null},
        {"trigger_only_on_success", false},
    };
    if (usesFileData(d.protocol))
        record.insert("id", index);
    return record;
}

} // namespace

// An index that is neither endpoint gives 0, the same answer as an endpoint without inputs would.
int inputCount(int fnIndex) {
    if (fnIndex == runIndex)
        return runInputCount;
    if (fnIndex == s2stIndex)
        return s2stInputCount;
    return 0;
}

QJsonObject config(const Description& d) {
    QJsonArray components;
    QJsonArray dependencies;
    const QList<Endpoint> all = endpoints(d);
    // The loop index goes to dependency() as the function index, so dependencies must be appended
    // in table order with none skipped, even an unnamed "run".
    for (int i = 0; i < all.size(); ++i) {
        const Endpoint& endpoint = all[i];
        for (const Component& c : endpoint.inputs + endpoint.outputs)
            components.append(configComponent(c, d));
        QJsonObject button{
            {"id", endpoint.button},
            {"type", "button"},
            {"props", QJsonObject{{"value", "Translate"}, {"visible", true}, {"name", "button"}}},
        };
        if (!usesFileData(d.protocol))
            button.insert("serializer", "StringSerializable");
        components.append(button);
        dependencies.append(dependency(endpoint, i, d));
    }

    QJsonObject record{
        {"version", gradioVersion(d.protocol, !d.apiPrefix.isEmpty())},
        {"mode", "blocks"},
        {"app_id", 0},
        {"dev_mode", false},
        {"analytics_enabled", false},
        {"title", "Zarnu local Space"},
        {"is_space", false},
        {"enable_queue", d.queued},
        {"show_error", true},
        {"show_api", true},
        {"is_colab", false},
        {"stylesheets", QJsonArray()},
        {"theme", "default"},
        {"path", ""},
        {"root", ""},
        {"components", components},
        {"layout", QJsonObject{{"id", 0}, {"children", QJsonArray()}}},
        {"dependencies", dependencies},
    };
    if (usesFileData(d.protocol)) {
        record.insert("protocol", protocolName(d.protocol));
        record.insert("max_file_size", QJsonValue::Null);
    }
    // The key is left out when there is no prefix; whether one is set also influences the version
    // reported above.
    if (!d.apiPrefix.isEmpty())
        record.insert("api_prefix", d.apiPrefix);
    return record;
}

QJsonObject info(const Description& d) {
    QJsonObject named;
    const QList<Endpoint> all = endpoints(d);
    for (int i = 0; i < all.size(); ++i) {
        const Endpoint& endpoint = all[i];
        // An unnamed "run" is left out altogether, since "unnamed_endpoints" stays empty below;
        // only the config still shows it.
        if (i == runIndex && !d.runNamed)
            continue;
        QJsonArray parameters;
        for (const Component& c : endpoint.inputs)
            parameters.append(infoItem(c, d, true));
        QJsonArray returns;
        for (const Component& c : endpoint.outputs)
            returns.append(infoItem(c, d, false));
        // Keys carry a leading slash, as in "/s2st", whereas "api_name" in the config has none.
        named.insert("/" + QString::fromUtf8(endpoint.apiName),
                     QJsonObject{{"parameters", parameters}, {"returns", returns}});
    }
    return {{"named_endpoints", named}, {"unnamed_endpoints", QJsonObject()}};
}

} // namespace app_description
