// A Space's "/config" reply, as the connection reads it: the JSON, its endpoint map and its
// version compared with the versions that change the protocol.
#include "client/api_description.h"
#include "client/http.h"
#include "client/server_dialect.h"
#include "client/version.h"
#include "failure/failure.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QJsonObject config;
    try {
        config = gradio::parseJson(fuzz_input::bytes(data, size)).toObject();
    } catch (const Failure&) {
        return 0;
    }
    const QMap<QString, int> endpoints = gradio::endpointMap(config);
    const int dependencies = static_cast<int>(config.value("dependencies").toArray().size());
    for (const int index : endpoints)
        if (index < 0 || index >= dependencies)
            __builtin_trap();
    const QString version = config.value("version").toString();
    // The comparison is an order: antisymmetric and reflexive.
    for (const char* other : {"3.6", "3.30", "4.0.0b1", ""}) {
        if ((gradio::compareVersions(version, other) < 0) !=
            (gradio::compareVersions(other, version) > 0))
            __builtin_trap();
    }
    if (gradio::compareVersions(version, version) != 0)
        __builtin_trap();
    // Every route but "/config" goes under the prefix: it must be a path, or nothing.
    const gradio::ServerDialect dialect = gradio::serverDialect(config);
    if (!dialect.apiPrefix.isEmpty() && !dialect.apiPrefix.startsWith('/'))
        __builtin_trap();
    return 0;
}
