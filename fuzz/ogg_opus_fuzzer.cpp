// An Ogg Opus recording, as the app's recorder makes it and the local Space reads an upload.
#include "audio_format/ogg_opus.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Pcm16 pcm;
    try {
        pcm = oggopus::decode(fuzz_input::bytes(data, size));
    } catch (const Failure& failure) {
        if (failure.detail().isEmpty())
            __builtin_trap();
        return 0;
    }
    if (pcm.channels != 1 || pcm.sampleRate != 48000)
        __builtin_trap();
    return 0;
}
