#include "client/settings.h"

#include <QtGlobal>

namespace gradio::settings {

namespace {

QString fromEnvironment(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Generous enough for a slow but live server: hub and Space requests answer within seconds.
std::chrono::milliseconds g_requestLimit{30'000};
// A live server trickling bytes must not hold a request for ever either.
std::chrono::milliseconds g_requestDeadline{30'000};
std::chrono::milliseconds g_fileDeadline{120'000};
// A Space's largest configurations are a few hundred kB; a queue message may carry a file inline.
qint64 g_metadataCap = 8 * 1024 * 1024;
qint64 g_messageCap = 32 * 1024 * 1024;
qint64 g_fileCap = 100 * 1024 * 1024;
// Streamed text and file references stay far below this; files arrive as references.
constexpr qint64 outputCapBytes = 4 * 1024 * 1024;
// A queue sends an update whenever its state changes; a Space that says nothing for five
// minutes is taken as gone.
std::chrono::milliseconds g_jobLimit{300'000};

} // namespace

QString hub() {
    return fromEnvironment("ZARNU_HUB", "https://huggingface.co");
}
QString spacesDomain() {
    return fromEnvironment("ZARNU_SPACES_DOMAIN", "hf.space");
}
QString apiInfo() {
    return qEnvironmentVariable("ZARNU_API_INFO");
}

std::chrono::milliseconds requestLimit() {
    return g_requestLimit;
}
void setRequestLimit(std::chrono::milliseconds limit) {
    g_requestLimit = limit;
}
std::chrono::milliseconds requestDeadline() {
    return g_requestDeadline;
}
std::chrono::milliseconds fileDeadline() {
    return g_fileDeadline;
}
void setDeadlines(std::chrono::milliseconds request, std::chrono::milliseconds file) {
    g_requestDeadline = request;
    g_fileDeadline = file;
}
qint64 metadataCap() {
    return g_metadataCap;
}
qint64 messageCap() {
    return g_messageCap;
}
qint64 fileCap() {
    return g_fileCap;
}
void setCaps(qint64 metadata, qint64 message, qint64 file) {
    g_metadataCap = metadata;
    g_messageCap = message;
    g_fileCap = file;
}
qint64 outputCap() {
    return outputCapBytes;
}
std::chrono::milliseconds jobLimit() {
    return g_jobLimit;
}
void setJobLimit(std::chrono::milliseconds limit) {
    g_jobLimit = limit;
}

} // namespace gradio::settings
