#!/usr/bin/env bash
# Recognition quality of the offline engine ("On this computer") on everyday speech: the
# sentences of bench/corpus/ spoken by flite's and espeak-ng's English voices, sent to the local
# Space as 16 kHz WAV (an 8 kHz voice's as it is) and as the app's Ogg Opus, and one voice once
# through the virtual microphone as the app records it. Prints word error rate, the share
# recognised exactly and within 15 %, and the time per second of speech, with the held-out third
# and narrow-band (8 kHz) speech apart. The whole set with the default voices is 168 sentences ×
# 17 cases, about an hour on two cores; 20 sentences with two voices take about two minutes.
# Each request is recognised on its own and the audio is made repeatably, so two runs with the
# same options give the same words.
#
# Usage: bench/offline-quality.sh [--sentences N] [--voices flite:slt,espeak-ng:en-us,...]
#            [--sets tuning,held-out] [--paths wav,opus] [--mic-voice flite:kal|none]
#            [--target Spanish] [--details FILE.tsv]
# The microphone case needs a sound server: without PULSE_SERVER, a private one is started.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_need zarnu-space zarnu-bench-encode
bench_start_space --engine offline --no-queue
space_log=$(ls "$bench_work"/space.*.log)

microphone=yes
previous=""
for argument in "$@"; do
    [[ $argument == --mic-voice=none || ($previous == --mic-voice && $argument == none) ]] &&
        microphone=no
    previous=$argument
done
if [[ $microphone == yes && -z ${PULSE_SERVER:-} ]]; then
    set +eu
    source "$bench_root/scripts/test-env.sh"
    set -eu
    trap 'zarnu_stop_test_env; bench_finish' EXIT
fi

bench_machine
/usr/bin/python3 "$bench_root/bench/offline_quality.py" --space "$space_base" --log "$space_log" \
    --encoder "$build/bench/zarnu-bench-encode" --work "$bench_work" "$@"
