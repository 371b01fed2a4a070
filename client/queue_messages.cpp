#include "client/queue_messages.h"

#include "client/diff_patch.h"
#include "client/files.h"
#include "client/settings.h"
#include "failure/failure.h"

namespace gradio {

namespace {

// The size of a value written out as JSON, near enough to hold it to a cap: strings count their
// characters, other values a few bytes, lists and records their contents.
qint64 approximateSize(const QJsonValue& value) {
    if (value.isString())
        return value.toString().size() + 2;
    qint64 size = 4;
    if (value.isArray())
        for (const QJsonValue& element : value.toArray())
            size += approximateSize(element) + 1;
    if (value.isObject()) {
        const QJsonObject record = value.toObject();
        for (auto it = record.begin(); it != record.end(); ++it)
            size += it.key().size() + 4 + approximateSize(it.value());
    }
    return size;
}

} // namespace

QueueMessages::QueueMessages(const JobContext& context, Job& job, std::function<void()> close)
    : m_context(context), m_job(job), m_close(std::move(close)) {}

void QueueMessages::handle(const QJsonObject& message) {
    const QString kind = message.value("msg").toString();
    const QJsonObject output = message.value("output").toObject();
    if (kind == "queue_full") {
        if (!m_job.completion())
            m_job.fail(Failure(Cause::QueueFull, queueFullText()), true,
                       {{"code", message.value("code")}, {"success", message.value("success")}});
        m_close();
    } else if (kind == "estimation") {
        m_job.statusUpdate({{"stage", "pending"},
                            {"code", message.value("code")},
                            {"size", message.value("queue_size")},
                            {"position", message.value("rank")},
                            {"eta", message.value("rank_eta")},
                            {"success", message.value("success")}});
    } else if (kind == "progress") {
        m_job.statusUpdate({{"stage", "pending"},
                            {"code", message.value("code")},
                            {"progress_data", message.value("progress_data")},
                            {"success", message.value("success")}});
    } else if (kind == "process_starts") {
        m_job.statusUpdate({{"stage", "pending"},
                            {"code", message.value("code")},
                            {"size", message.value("rank")},
                            {"position", 0},
                            {"success", message.value("success")}});
    } else if (kind == "log") {
        m_job.emitEvent(
            {{"type", "log"}, {"log", message.value("log")}, {"level", message.value("level")}});
    } else if (kind == "process_generating") {
        generating(message);
    } else if (kind == "process_completed" && output.contains("error")) {
        if (!m_job.completion())
            m_job.fail(spaceError(output.value("error")), true,
                       {{"code", message.value("code")}, {"success", message.value("success")}});
        m_close();
    } else if (kind == "process_completed") {
        completed(message);
    } else if (kind == "unexpected_error") {
        const QString text = message.value("message").toString();
        fail(Failure(Cause::Unusable,
                     text.isEmpty() ? QString("The server met an unexpected error.") : text));
    }
    // Anything else (heartbeats, messages of later servers) says nothing about the job.
}

void QueueMessages::generating(const QJsonObject& message) {
    const QJsonObject output = message.value("output").toObject();
    const bool success = message.value("success").toBool();
    const QJsonObject fields{{"code", message.value("code")},
                             {"progress_data", message.value("progress_data")},
                             {"eta", message.value("average_duration")}};
    if (!success) {
        m_job.fail(spaceError(output.value("error")), true, fields);
        m_close();
        return;
    }
    QJsonObject generating = fields;
    generating.insert("type", "status");
    generating.insert("stage", "generating");
    generating.insert("message", QJsonValue());
    generating.insert("queue", true);
    m_job.emitEvent(generating);
    if (!output.value("data").isArray()) {
        fail(Failure(Cause::Unusable, unreadableResultText()));
        return;
    }
    QJsonArray outputs = output.value("data").toArray();
    // After the first full outputs, these servers send each output's edits instead.
    if (m_context.dialect.sendsEdits() && m_generated) {
        if (outputs.size() != m_generated->size()) {
            fail(Failure(Cause::Unusable, unreadableResultText()));
            return;
        }
        QJsonArray patched;
        try {
            for (qsizetype i = 0; i < outputs.size(); ++i) {
                if (!outputs.at(i).isArray())
                    throw Failure(Cause::Unusable, unreadableResultText());
                patched.append(applyDiff(m_generated->at(i), outputs.at(i).toArray()));
            }
        } catch (const Failure& failure) {
            fail(failure);
            return;
        }
        // Edits can grow the outputs without end: they are held to a cap of their own.
        if (approximateSize(patched) > settings::outputCap()) {
            fail(Failure(Cause::Unusable, QString("The server's outputs grew larger than %1 MB.")
                                              .arg(settings::outputCap() / (1024.0 * 1024.0))));
            return;
        }
        outputs = patched;
    }
    m_generated = outputs;
    emitData(outputs, "generating");
}

void QueueMessages::completed(const QJsonObject& message) {
    const QJsonObject output = message.value("output").toObject();
    const bool success = message.value("success").toBool();
    QJsonObject completion{{"stage", success ? "complete" : "error"},
                           {"code", message.value("code")},
                           {"progress_data", message.value("progress_data")},
                           {"eta", output.value("average_duration")}};
    const QJsonValue outputs = output.value("data");
    if (!success || !outputs.isArray()) {
        // The server named no error, or sent outputs that are no list: the job failed, and is
        // not reported as a success without a result.
        m_job.recordCompletion(completion);
        failCompletion(
            Failure(Cause::Unusable, success ? unreadableResultText()
                                             : QString("The job failed on the server without a "
                                                       "message.")));
        return;
    }
    m_job.recordCompletion(completion);
    emitData(outputs.toArray(), "complete");
}

void QueueMessages::emitCompletion(const QString& stage) {
    QJsonObject completion = *m_job.completion();
    completion.insert("type", "status");
    completion.insert("queue", true);
    completion.insert("stage", stage);
    m_job.emitEvent(completion);
    m_close();
}

void QueueMessages::failCompletion(const Failure& failure) {
    m_job.fail(failure, true, *m_job.completion());
    m_close();
}

bool QueueMessages::emitData(const QJsonArray& outputs, const QString& stage) {
    QJsonObject event;
    try {
        event = dataEvent(m_context, outputs);
    } catch (const Failure& failure) {
        if (m_job.completion())
            failCompletion(failure);
        else
            fail(failure);
        return false;
    }
    m_job.emitEvent(event);
    if (m_job.completion())
        emitCompletion(stage);
    return true;
}

void QueueMessages::fail(const Failure& failure) {
    m_job.fail(failure, true);
    m_close();
}

QJsonObject dataEvent(const JobContext& context, const QJsonArray& outputs) {
    const QJsonArray values =
        normalise_outputs(outputs, context.endpointDescription,
                          context.config.value("root").toString() + context.dialect.apiPrefix,
                          context.config.value("root_url").toString());
    return {{"type", "data"}, {"data", values}};
}

QString queueFullText() {
    return QString("This application is too busy. Keep trying!");
}

Failure spaceError(const QJsonValue& error) {
    const QString words = error.toString().trimmed();
    if (words.isEmpty())
        return Failure(Cause::Unusable,
                       QString("The Space reported an error without saying what."));
    // The protocol's own fixed words for a full queue start the same in every version.
    if (words.startsWith(QString("This application is too busy")))
        return Failure(Cause::QueueFull, words);
    return Failure(Cause::Server, words);
}

QString unreadableResultText() {
    return QString("The server sent a result that cannot be read.");
}

} // namespace gradio
