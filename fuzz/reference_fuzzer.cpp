// A Space reference as a user or the environment gives it: a hub id's host as the hub names it,
// or an address of a Space or of any server.
#include "client/reference_check.h"
#include "client/space_location.h"
#include "failure/failure.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString reference = QString::fromUtf8(fuzz_input::bytes(data, size)).trimmed();
    // The check the settings screen makes as the user types: never a crash, whatever is typed.
    gradio::referenceProblem(reference);
    try {
        const gradio::SpaceLocation location = reference.count('/') == 1
                                                   ? gradio::applyProtocolRule(reference)
                                                   : gradio::locateAddress(reference);
        if (!location.http_protocol.endsWith(':') || location.host.isEmpty())
            __builtin_trap();
        if (location.ws_protocol != QLatin1String("ws") &&
            location.ws_protocol != QLatin1String("wss"))
            __builtin_trap();
    } catch (const Failure&) {
        // An address that does not parse is refused with its reason: that is the right outcome.
    }
    return 0;
}
