#include "app_description.h"

#include <QJsonArray>

namespace app_description {
namespace {

struct Component {
    int id;
    const char* type;      // the front-end type in "/config"
    const char* component; // the class name in "/info"
    const char* label;
    QJsonValue value;
    QJsonArray choices;
    bool file;
};

const QJsonArray tasks{
    QStringLiteral("S2ST (Speech to Speech translation)"),
    QStringLiteral("S2TT (Speech to Text translation)"),
    QStringLiteral("T2ST (Text to Speech translation)"),
    QStringLiteral("T2TT (Text to Text translation)"),
    QStringLiteral("ASR (Automatic Speech Recognition)"),
};

QList<Component> inputs() {
    return {
        {1, "dropdown", "Dropdown", "Task", tasks.first(), tasks, false},
        {2, "radio", "Radio", "Audio source", QStringLiteral("file"),
         QJsonArray{QStringLiteral("file"), QStringLiteral("microphone")}, false},
        {3, "audio", "Audio", "Input speech (microphone)", QJsonValue::Null, {}, true},
        {4, "audio", "Audio", "Input speech (file)", QJsonValue::Null, {}, true},
        {5, "textbox", "Textbox", "Input text", QString(), {}, false},
        {6, "dropdown", "Dropdown", "Source language", QStringLiteral("English"), {}, false},
        {7, "dropdown", "Dropdown", "Target language", QStringLiteral("French"), {}, false},
    };
}

QList<Component> outputs() {
    return {
        {8, "audio", "Audio", "Translated speech", QJsonValue::Null, {}, true},
        {9, "textbox", "Textbox", "Translated text", QString(), {}, false},
    };
}

QJsonObject configComponent(const Component& c) {
    QJsonObject props{
        {"label", QString::fromUtf8(c.label)}, {"show_label", true}, {"visible", true},
        {"name", QString::fromUtf8(c.type)},   {"value", c.value},
    };
    if (!c.choices.isEmpty())
        props.insert("choices", c.choices);
    if (QByteArrayView(c.type) == "dropdown")
        props.insert("allow_custom_value", c.choices.isEmpty());
    return {
        {"id", c.id},
        {"type", QString::fromUtf8(c.type)},
        {"props", props},
        {"serializer", c.file ? "FileSerializable" : "StringSerializable"},
    };
}

QJsonObject infoItem(const Component& c) {
    const QString description =
        c.file ? QStringLiteral("filepath on your computer (or URL) of audio file") : QString();
    QJsonObject item{
        {"label", QString::fromUtf8(c.label)},
        {"type", QJsonObject{{"type", "string"}, {"description", description}}},
        {"python_type", QJsonObject{{"type", "str"}, {"description", description}}},
        {"component", QString::fromUtf8(c.component)},
        {"serializer", c.file ? "FileSerializable" : "StringSerializable"},
    };
    if (c.value.isString())
        item.insert("example_input", c.value);
    return item;
}

QJsonArray ids(const QList<Component>& components) {
    QJsonArray result;
    for (const Component& c : components)
        result.append(c.id);
    return result;
}

} // namespace

QJsonObject config(bool queued) {
    QJsonArray components;
    for (const Component& c : inputs() + outputs())
        components.append(configComponent(c));

    const QJsonObject run{
        {"targets", QJsonArray{QJsonArray{10, "click"}}},
        {"inputs", ids(inputs())},
        {"outputs", ids(outputs())},
        {"backend_fn", true},
        {"js", QJsonValue::Null},
        {"queue", queued ? QJsonValue(QJsonValue::Null) : QJsonValue(false)},
        {"api_name", "run"},
        {"scroll_to_output", false},
        {"show_progress", "full"},
        {"every", QJsonValue::Null},
        {"batch", false},
        {"max_batch_size", 4},
        {"cancels", QJsonArray()},
        {"types", QJsonObject{{"continuous", false}, {"generator", false}}},
        {"collects_event_data", false},
        {"trigger_after", QJsonValue::Null},
        {"trigger_only_on_success", false},
    };
    components.append(QJsonObject{
        {"id", 10},
        {"type", "button"},
        {"props", QJsonObject{{"value", "Translate"}, {"visible", true}, {"name", "button"}}},
        {"serializer", "StringSerializable"},
    });

    return {
        {"version", "3.50.2"},
        {"mode", "blocks"},
        {"app_id", 0},
        {"dev_mode", false},
        {"analytics_enabled", false},
        {"title", "Zarnu local Space"},
        {"is_space", false},
        {"enable_queue", queued},
        {"show_error", true},
        {"show_api", true},
        {"is_colab", false},
        {"stylesheets", QJsonArray()},
        {"theme", "default"},
        {"path", ""},
        {"root", ""},
        {"components", components},
        {"layout", QJsonObject{{"id", 0}, {"children", QJsonArray()}}},
        {"dependencies", QJsonArray{run}},
    };
}

QJsonObject info() {
    QJsonArray parameters;
    for (const Component& c : inputs())
        parameters.append(infoItem(c));
    QJsonArray returns;
    for (const Component& c : outputs())
        returns.append(infoItem(c));
    return {
        {"named_endpoints",
         QJsonObject{{"/run", QJsonObject{{"parameters", parameters}, {"returns", returns}}}}},
        {"unnamed_endpoints", QJsonObject()},
    };
}

} // namespace app_description
