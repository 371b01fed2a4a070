// An uploaded recording as the local Space reads it before translating: WAV or Ogg Opus, told
// apart by its first bytes, within the rates and length a job takes. A recording is refused with
// its reason or read within those bounds.
#include "fuzz/fuzz_input.h"
#include "space/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const Pcm16 speech = requestSpeech(fuzz_input::bytes(data, size));
        if (speech.channels <= 0 || speech.sampleRate < 8000 || speech.sampleRate > 48000 ||
            speech.seconds() > 60.0)
            __builtin_trap();
    } catch (const Failure& error) {
        if (error.detail().isEmpty())
            __builtin_trap();
    }
    return 0;
}
