#pragma once

#include "test_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Scripted Spaces for the translation service's tests.
namespace scripted_spaces {

// A 3.x dropdown component with these choices.
inline QJsonObject dropdown(int id, const QJsonArray& choices) {
    return {{"id", id}, {"type", "dropdown"}, {"props", QJsonObject{{"choices", choices}}}};
}

inline QJsonObject infoItem(const QString& component) {
    return {{"label", component},
            {"component", component},
            {"serializer", "StringSerializable"},
            {"type", QJsonObject{{"type", "string"}}}};
}

// A Space whose only endpoint is `name` with `inputs` parameters (run without the queue), its
// language dropdowns (ids 2 and 3) listing these choices.
inline void serveEndpoint(TestServer& server, const QString& name, int inputs,
                          const QJsonArray& sources = {}, const QJsonArray& targets = {}) {
    QJsonArray inputIds;
    QJsonArray parameters;
    for (int i = 0; i < inputs; ++i) {
        inputIds.append(i == inputs - 2 ? 2 : i == inputs - 1 ? 3 : 10 + i);
        parameters.append(infoItem(i == 0 ? "Audio" : "Dropdown"));
    }
    const QJsonObject config{
        {"version", "3.50.2"},
        {"path", ""},
        {"enable_queue", false},
        {"dependencies", QJsonArray{QJsonObject{{"api_name", name.mid(1)},
                                                {"queue", false},
                                                {"inputs", inputIds},
                                                {"types", QJsonObject{{"continuous", false}}}}}},
        {"components", QJsonArray{dropdown(2, sources), dropdown(3, targets)}}};
    const QJsonObject endpoint{{"parameters", parameters},
                               {"returns", QJsonArray{infoItem("Audio"), infoItem("Textbox")}}};
    server.serveSpace(config, {{"named_endpoints", QJsonObject{{name, endpoint}}},
                               {"unnamed_endpoints", QJsonObject{}}});
    const QJsonObject speech{{"name", "/tmp/out.wav"}, {"is_file", true}, {"data", QJsonValue()}};
    server.route("POST", "/run" + name.toUtf8(),
                 TestServer::json(QJsonObject{{"data", QJsonArray{speech, "Hola, mundo."}},
                                              {"average_duration", 0.5}}));
}

} // namespace scripted_spaces
