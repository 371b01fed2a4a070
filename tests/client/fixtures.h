#pragma once

#include "client/client.h"
#include "tests/client/test_server.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QTest>
#include <exception>
#include <optional>
#include <stdexcept>

namespace detail {
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error,
                     bool* done) {
    try {
        result->emplace(co_await task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Runs the event loop until the task ends; returns its value or rethrows its failure. A task
// still running after the timeout fails the test instead of hanging it.
template <typename T> T await(QCoro::Task<T> task, int timeoutMs = 20000) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto settling = detail::settle(std::move(task), &result, &error, &done);
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("the task did not end in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task, int timeoutMs = 20000) {
    await(
        [](QCoro::Task<> inner) -> QCoro::Task<bool> {
            co_await inner;
            co_return true;
        }(std::move(task)),
        timeoutMs);
}

// The Failure the task ends with; a task that yields or fails otherwise fails the test.
template <typename T> Failure awaitFailure(QCoro::Task<T> task, int timeoutMs = 20000) {
    try {
        await(std::move(task), timeoutMs);
    } catch (const Failure& failure) {
        return failure;
    }
    throw std::runtime_error("the task did not fail");
}

// A Gradio 3.x configuration with a queued "run" endpoint (fn_index 0), an unqueued "echo"
// (fn_index 1) and a continuous "stream" (fn_index 2).
inline QJsonObject spaceConfig(const QString& version = "3.50.2") {
    QJsonObject config{
        {"path", ""},
        {"enable_queue", true},
        {"dependencies", QJsonArray{QJsonObject{{"api_name", "run"},
                                                {"queue", true},
                                                {"types", QJsonObject{{"continuous", false}}}},
                                    QJsonObject{{"api_name", "echo"},
                                                {"queue", false},
                                                {"types", QJsonObject{{"continuous", false}}}},
                                    QJsonObject{{"api_name", "stream"},
                                                {"queue", true},
                                                {"types", QJsonObject{{"continuous", true}}}}}},
        {"components", QJsonArray{}}};
    if (!version.isEmpty())
        config.insert("version", version);
    return config;
}

inline QJsonObject item(const QString& component, const QString& serializer,
                        const QString& schemaType = "string") {
    return {{"label", component},
            {"component", component},
            {"serializer", serializer},
            {"type", QJsonObject{{"type", schemaType}, {"description", "a " + component}}}};
}

// "/run" takes a task text and an audio file and returns an audio file and a text.
inline QJsonObject spaceInfo() {
    const QJsonObject run{{"parameters", QJsonArray{item("Dropdown", "StringSerializable"),
                                                    item("Audio", "FileSerializable")}},
                          {"returns", QJsonArray{item("Audio", "FileSerializable"),
                                                 item("Textbox", "StringSerializable")}}};
    return {{"named_endpoints", QJsonObject{{"/run", run}, {"/echo", run}}},
            {"unnamed_endpoints", QJsonObject{}}};
}

// Every event of one job, in order. Its listeners go with it, so a test that ends early leaves
// no listener behind.
struct EventLog {
    QList<QJsonObject> events;
    std::weak_ptr<gradio::Job> job;
    EventLog() = default;
    EventLog(const EventLog&) = delete;
    ~EventLog() {
        if (auto listened = job.lock())
            listened->destroy();
    }
    void listen(gradio::Job& listened) {
        job = listened.shared_from_this();
        for (const char* type : {"status", "data", "log"})
            listened.on(type, [this](const QJsonObject& event) { events.append(event); });
    }
    QStringList summary() const { // "status:pending", "data", "log", ...
        QStringList out;
        for (const QJsonObject& event : events) {
            const QString type = event.value("type").toString();
            out.append(type == "status" ? type + ':' + event.value("stage").toString() : type);
        }
        return out;
    }
};

// Becomes true once the job's run is over, after its last event: the moment awaitResult stops
// waiting for an outcome.
inline std::shared_ptr<bool> runEnd(gradio::Job& job) {
    auto ended = std::make_shared<bool>(false);
    job.whenFinished([ended] { *ended = true; });
    return ended;
}

inline gradio::FileValue wavFile() {
    return {QByteArray("RIFF....WAVEfmt "), "audio/wav", {}};
}
