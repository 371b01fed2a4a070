// zarnu-call: connects to a Gradio application, runs one endpoint with predict and writes every
// connection status record and job event as one JSON line, the moment it happens.
#include "background/detached_task.h"
#include "client/client.h"
#include "tools/call_arguments.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

namespace {

void writeLine(const QJsonObject& record) {
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void writeError(const QString& message) {
    std::fprintf(stderr, "zarnu-call: %s\n", qPrintable(message));
}

// Connection status records carry no type of their own: "connection" tells them from job events.
void writeConnectionStatus(const QJsonObject& record) {
    QJsonObject line = record;
    line.insert("type", "connection");
    writeLine(line);
}

QCoro::Task<int> call(CallArguments arguments) {
    gradio::ClientOptions options;
    options.hf_token = arguments.token;
    options.status_callback = writeConnectionStatus;
    options.wake_limit = arguments.wakeLimit;
    options.job_limit = arguments.jobLimit;
    try {
        const QString reference = arguments.reference;
        const auto handle = co_await gradio::client(reference, options);
        const std::function<void(gradio::Job&)> observe = [](gradio::Job& job) {
            for (const char* type : {"status", "data", "log"})
                job.on(type, writeLine);
        };
        co_await handle->predict(arguments.endpoint, arguments.data, observe);
        co_return 0;
    } catch (const Failure& failure) {
        writeError(failure.detail());
    } catch (const std::exception& error) {
        writeError(QString::fromUtf8(error.what()));
    }
    co_return 1;
}

QCoro::Task<> run(QCoreApplication& app, CallArguments arguments) {
    const int code = co_await call(arguments);
    app.exit(code);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto arguments = parseCallArguments(app.arguments().mid(1), error);
    if (!arguments) {
        writeError(error);
        std::fputs(callUsage, stderr);
        return 2;
    }
    if (arguments->action == CallArguments::Action::ShowHelp) {
        std::fputs(callUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(callHelp, stdout);
        return 0;
    }
    if (arguments->action == CallArguments::Action::ShowVersion) {
        std::puts("zarnu-call " ZARNU_VERSION);
        return 0;
    }
    // Diagnostics go to standard error; standard output holds only the JSON lines.
    QTimer::singleShot(0, &app, [&app, arguments = *arguments] {
        startDetached(run(app, arguments), QStringLiteral("zarnu-call failed"));
    });
    const int status = app.exec();
    finishBackgroundWork(std::chrono::seconds(1));
    return status;
}
