#include "settings.h"

#include <QtGlobal>

namespace gradio::settings {

namespace {

QString fromEnvironment(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Generous enough for a slow but live server: hub and Space requests answer within seconds.
std::chrono::milliseconds g_requestLimit{30'000};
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
std::chrono::milliseconds jobLimit() {
    return g_jobLimit;
}
void setJobLimit(std::chrono::milliseconds limit) {
    g_jobLimit = limit;
}

} // namespace gradio::settings
