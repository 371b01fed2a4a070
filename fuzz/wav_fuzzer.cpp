// A WAV file as the local Space reads an uploaded recording.
#include "audio_format/wav.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Pcm16 pcm;
    try {
        pcm = wav::decode(fuzz_input::bytes(data, size));
    } catch (const Failure& failure) {
        if (failure.detail().isEmpty())
            __builtin_trap();
        return 0;
    }
    if (pcm.channels <= 0 || pcm.samples.size() % pcm.channels != 0)
        __builtin_trap();
    // Mixing down to mono keeps the length in frames.
    const Pcm16 mono = toMono(pcm, pcm.sampleRate);
    if (mono.samples.size() != pcm.samples.size() / pcm.channels)
        __builtin_trap();
    return 0;
}
