#pragma once

#include "tests/client/test_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Scripted Spaces for the translation service's tests.
namespace scripted_spaces {

// A 3.x dropdown component with these choices.
inline QJsonObject dropdown(int id, const QJsonArray& choices) {
    return {{"id", id}, {"type", "dropdown"}, {"props", QJsonObject{{"choices", choices}}}};
}

inline QJsonObject infoItem(const QString& component, const QString& label = {}) {
    return {{"label", label.isEmpty() ? component : label},
            {"component", component},
            {"serializer", "StringSerializable"},
            {"type", QJsonObject{{"type", "string"}}}};
}

// How a scripted Space runs its endpoint's jobs.
struct Shape {
    // Through the 3.x queue socket, whose messages the test scripts; else over plain HTTP.
    bool queued = false;
    // A third output with this label, after the speech and the text; none when empty.
    QString thirdLabel;
    // What the third output holds in the answer over plain HTTP.
    QString thirdValue;
};

// A Space whose only endpoint is `name` with `inputs` parameters, its language dropdowns (ids 2
// and 3) listing these choices. Over plain HTTP it answers every job with speech and
// "Hola, mundo." (and the third output, if any).
inline void serveEndpoint(TestServer& server, const QString& name, int inputs,
                          const QJsonArray& sources = {}, const QJsonArray& targets = {},
                          const Shape& shape = {}) {
    QJsonArray inputIds;
    QJsonArray parameters;
    for (int i = 0; i < inputs; ++i) {
        inputIds.append(i == inputs - 2 ? 2 : i == inputs - 1 ? 3 : 10 + i);
        parameters.append(infoItem(i == 0 ? "Audio" : "Dropdown"));
    }
    const QJsonObject config{
        {"version", "3.50.2"},
        {"path", ""},
        {"enable_queue", shape.queued},
        {"dependencies", QJsonArray{QJsonObject{{"api_name", name.mid(1)},
                                                {"queue", shape.queued},
                                                {"inputs", inputIds},
                                                {"types", QJsonObject{{"continuous", false}}}}}},
        {"components", QJsonArray{dropdown(2, sources), dropdown(3, targets)}}};
    QJsonArray returns{infoItem("Audio"), infoItem("Textbox")};
    if (!shape.thirdLabel.isEmpty())
        returns.append(infoItem("Textbox", shape.thirdLabel));
    const QJsonObject endpoint{{"parameters", parameters}, {"returns", returns}};
    server.serveSpace(config, {{"named_endpoints", QJsonObject{{name, endpoint}}},
                               {"unnamed_endpoints", QJsonObject{}}});
    const QJsonObject speech{{"name", "/tmp/out.wav"}, {"is_file", true}, {"data", QJsonValue()}};
    QJsonArray outputs{speech, "Hola, mundo."};
    if (!shape.thirdLabel.isEmpty())
        outputs.append(shape.thirdValue);
    server.route("POST", "/run" + name.toUtf8(),
                 TestServer::json(QJsonObject{{"data", outputs}, {"average_duration", 0.5}}));
}

// A hub that knows the Space "owner/demo" at `space`, in the given stage ("RUNNING",
// "SLEEPING", "PAUSED"...), and is the one the client asks.
inline void serveHub(TestServer& hub, const TestServer& space, const QString& stage) {
    hub.routeJson("/api/spaces/owner/demo/host", QJsonObject{{"host", space.address()}});
    hub.routeJson("/api/spaces/owner/demo",
                  QJsonObject{{"id", "owner/demo"}, {"runtime", QJsonObject{{"stage", stage}}}});
    hub.route("HEAD", "/api/spaces/owner/demo/discussions", TestServer::Response{});
    qputenv("ZARNU_HUB", hub.address().toUtf8());
}

} // namespace scripted_spaces
