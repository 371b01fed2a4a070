/*
 * Asks the PulseAudio server for its default sink and source names, blocking the caller while it
 * runs a main loop of its own. The loop connects, sends the query once the context is ready and
 * ends on an answer, an error or the time limit; without an answer both names stay empty. Builds
 * without libpulse return empty names at once.
 */
#include "audio/sound_server_defaults.h"

#ifdef ZARNU_HAVE_LIBPULSE

#include <QElapsedTimer>
#include <pulse/pulseaudio.h>

namespace {

struct Answer {
    SoundServerDefaults defaults;
    bool done = false;
};

void takeServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* answer = static_cast<Answer*>(data);
    // A failed query comes with a null info; done is still set, so the wait ends.
    if (info) {
        answer->defaults.playbackDevice = QString::fromUtf8(info->default_sink_name);
        answer->defaults.microphone = QString::fromUtf8(info->default_source_name);
    }
    answer->done = true;
}

} // namespace

SoundServerDefaults soundServerDefaults() {
    // A local server answers in a few milliseconds; one that does not is not waited for long.
    constexpr qint64 limit = 1000;
    constexpr int slice = 50000; // microseconds
    Answer answer;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return {};
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Zarnu");
    pa_operation* asking = nullptr;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        QElapsedTimer waited;
        waited.start();
        // A turn waits at most 50 ms, so the limit is noticed within one slice, after about 1050
        // ms at worst.
        while (!answer.done && waited.elapsed() < limit) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (state == PA_CONTEXT_READY && !asking)
                asking = pa_context_get_server_info(context, takeServerInfo, &answer);
            if (pa_mainloop_prepare(loop, slice) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        if (asking) {
            // The callback writes to answer in this stack frame, so a query still running must be
            // cancelled before returning.
            if (pa_operation_get_state(asking) == PA_OPERATION_RUNNING)
                pa_operation_cancel(asking);
            pa_operation_unref(asking);
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    // Freed last, since the context works through this loop's API.
    pa_mainloop_free(loop);
    return answer.defaults;
}

#else

SoundServerDefaults soundServerDefaults() {
    return {};
}

#endif
