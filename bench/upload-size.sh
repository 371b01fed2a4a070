#!/usr/bin/env bash
# Bytes uploaded per second of speech: the WAV the app used to send (16 kHz mono 16-bit) against
# the Ogg Opus it records now, for a 5 s and a 60 s flite utterance, and the offline engine's
# recognition of each (word error rate against the text flite read; English to English gives
# back what was recognised). Goal: at most 4 KB/s, WER within 2 points of WAV's.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_need zarnu-space zarnu-bench-encode
bench_start_space --engine offline --no-queue

# Word error rate in % of the reference $1 against the hypothesis $2 (case and punctuation
# ignored): substitutions, insertions and deletions over the reference's words.
wer() {
    awk -v ref="$1" -v hyp="$2" 'BEGIN {
        gsub(/[^A-Za-z0-9'"'"' ]/, " ", ref); gsub(/[^A-Za-z0-9'"'"' ]/, " ", hyp)
        n = split(tolower(ref), r, " +"); m = split(tolower(hyp), h, " +")
        for (j = 0; j <= m; j++) d[0, j] = j
        for (i = 1; i <= n; i++) {
            d[i, 0] = i
            for (j = 1; j <= m; j++) {
                c = d[i - 1, j - 1] + (r[i] != h[j])
                if (d[i - 1, j] + 1 < c) c = d[i - 1, j] + 1
                if (d[i, j - 1] + 1 < c) c = d[i, j - 1] + 1
                d[i, j] = c
            }
        }
        printf "%.1f", 100 * d[n, m] / (n > 0 ? n : 1)
    }'
}

# What the offline Space recognises in file $1, uploaded with the app's label.
recognise() {
    local path
    path=$(curl -sf -F "files=@$1;type=audio/wav" "$space_base/upload" |
        sed -n 's|^\[ *"\(.*\)" *\]$|\1|p')
    [[ -n $path ]] || { echo "The upload of $1 failed." >&2; return 1; }
    curl -sf --max-time 900 -H 'Content-Type: application/json' "$space_base/run/run" -d \
        "{\"data\":[\"S2ST (Speech to Speech translation)\",\"file\",null,{\"name\":\"$path\",\"is_file\":true},\"Howdy!\",\"English\",\"English\"]}" |
        tr -d '\n' | sed -n 's/.*} *, *"\([^"]*\)" *\].*/\1/p'
}

bench_machine
printf '\n| Utterance | WAV | Ogg Opus | Opus / WAV | WER, WAV | WER, Opus |\n|---|---|---|---|---|---|\n'
for name in short long; do
    text_var=${name}_text
    text=${!text_var}
    bench_speak "$bench_work/$name.wav" "$text"
    "$build/bench/zarnu-bench-encode" "$bench_work/$name.wav" "$bench_work/$name.ogg"
    seconds=$(soxi -D "$bench_work/$name.wav")
    wav_rate=$(awk -v b="$(stat -c %s "$bench_work/$name.wav")" -v s="$seconds" 'BEGIN {printf "%.1f", b / s / 1000}')
    opus_rate=$(awk -v b="$(stat -c %s "$bench_work/$name.ogg")" -v s="$seconds" 'BEGIN {printf "%.2f", b / s / 1000}')
    wav_wer=$(wer "$text" "$(recognise "$bench_work/$name.wav")")
    opus_wer=$(wer "$text" "$(recognise "$bench_work/$name.ogg")")
    printf '| %.1f s of speech | %s KB/s | %s KB/s | %s | %s %% | %s %% |\n' "$seconds" "$wav_rate" \
        "$opus_rate" "$(ratio "$opus_rate" "$wav_rate")" "$wav_wer" "$opus_wer"
done
