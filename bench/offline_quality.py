"""Recognition quality of the offline engine on everyday sentences; run by offline-quality.sh,
which starts the local Space (and a sound server for the microphone case) and passes them in.

Each sentence is spoken by each voice and sent to the Space's "/run" endpoint along each path
(as 16 kHz WAV, or an 8 kHz voice's WAV as it is; as the app's Ogg Opus; through the virtual
microphone and then as Ogg Opus), and the text the Space recognised is scored against the
sentence: word error rate (edits over reference words, case and punctuation ignored), the share
recognised exactly, the share within 15 % word error, and the time the engine took per second of
speech (its recognition stage, from the Space's log, and the whole request as a client sees
it). The held-out sentences and narrow-band (8 kHz) speech are reported apart."""

import argparse
import json
import os
import re
import subprocess
import sys
import time
import urllib.error
import urllib.request
import uuid
import wave
from collections import defaultdict

TASK = "S2ST (Speech to Speech translation)"
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = {"tuning": os.path.join(HERE, "corpus", "everyday-tuning.txt"),
          "held-out": os.path.join(HERE, "corpus", "everyday-heldout.txt")}
DEFAULT_VOICES = ("flite:slt,flite:rms,flite:awb,flite:kal16,flite:kal,"
                  "espeak-ng:en-us,espeak-ng:en-gb,espeak-ng:en-gb-scotland")
PATHS = ("wav", "opus", "mic")
PATH_NAMES = {"wav": "WAV", "opus": "Ogg Opus (app)",
              "mic": "microphone, Ogg Opus (app)"}
JOB_LINE = re.compile(r"offline job, .*?, ([0-9.]+) s of audio: .*?recognise ([0-9]+) ms")


def read_corpus(path):
    """The sentences of a corpus file as (group, sentence), in file order."""
    sentences, group = [], ""
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                group = line[1:-1]
            else:
                sentences.append((group, line))
    return sentences


def spread(items, count):
    """`count` items picked evenly through `items`, so that every group keeps a share."""
    if count >= len(items):
        return list(items)
    return [items[i * len(items) // count] for i in range(count)]


def words(text):
    return re.sub(r"[^a-z0-9']+", " ", text.lower().replace("’", "'")).split()


def edit_distance(reference, hypothesis):
    row = list(range(len(hypothesis) + 1))
    for i, ref_word in enumerate(reference, 1):
        previous, row[0] = row[0], i
        for j, hyp_word in enumerate(hypothesis, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1,
                                           previous + (ref_word != hyp_word))
    return row[-1]


def wav_rate_and_seconds(path):
    with wave.open(path, "rb") as audio:
        return audio.getframerate(), audio.getnframes() / audio.getframerate()


def run(command, **options):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   **options)


def speak(voice, text, path):
    engine, name = voice.split(":", 1)
    if engine == "flite":
        run(["flite", "-voice", name, "-t", text, "-o", path])
    elif engine == "espeak-ng":
        run(["espeak-ng", "-v", name, "-w", path, text])
    else:
        raise SystemExit(f"unknown voice {voice}: use flite:NAME or espeak-ng:NAME")


def through_microphone(speech, seconds, recorded, feed, microphone):
    """`speech` played into the virtual microphone's feed and recorded from the microphone as
    the app records it (16 kHz mono 16-bit), with half a second to spare on each side. The
    recorder stops when it has enough (so parec's complaint about the closed pipe is dropped)."""
    size = int((seconds + 1.0) * 16000) * 2
    raw = recorded + ".raw"
    recorder = subprocess.Popen(
        f"parec --latency-msec=20 --device={microphone} --format=s16le --rate=16000 "
        f"--channels=1 --raw 2>/dev/null | head -c {size} > {raw}", shell=True)
    time.sleep(0.5)
    run(["paplay", "--latency-msec=20", f"--device={feed}", speech])
    try:
        recorder.wait(timeout=seconds + 10)
    except subprocess.TimeoutExpired:
        recorder.kill()
        raise
    run(["sox", "-t", "raw", "-e", "signed", "-b", "16", "-r", "16000", "-c", "1", raw,
         recorded])


class Space:
    def __init__(self, base, log_path, target):
        self.base, self.log_path, self.target = base.rstrip("/"), log_path, target
        self.log_at = os.path.getsize(log_path)

    def _post(self, path, body, content_type):
        request = urllib.request.Request(self.base + path, data=body,
                                         headers={"Content-Type": content_type})
        with urllib.request.urlopen(request, timeout=900) as reply:
            return json.load(reply)

    def translate(self, path, media_type):
        """(recognised text, translation, client seconds, engine recognition ms or None)."""
        boundary = uuid.uuid4().hex
        with open(path, "rb") as audio:
            body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"files\"; "
                    f"filename=\"{os.path.basename(path)}\"\r\nContent-Type: {media_type}"
                    f"\r\n\r\n").encode() + audio.read() + f"\r\n--{boundary}--\r\n".encode()
        start = time.monotonic()
        stored = self._post("/upload", body, f"multipart/form-data; boundary={boundary}")[0]
        data = [TASK, "file", None, {"name": stored, "is_file": True}, "Howdy!", "English",
                self.target]
        reply = self._post("/run/run", json.dumps({"data": data}).encode(), "application/json")
        client = time.monotonic() - start
        outputs = reply.get("data") or [None, "", ""]
        return outputs[2] or "", outputs[1] or "", client, self._recognition_ms()

    def _recognition_ms(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            log.seek(self.log_at)
            added = log.read()
            self.log_at = log.tell()
        jobs = JOB_LINE.findall(added)
        return int(jobs[-1][1]) if jobs else None


class Tally:
    def __init__(self):
        self.count = self.exact = self.close = self.edits = self.words = self.failed = 0
        self.speech = self.recognise = self.client = 0.0

    def add(self, row):
        self.count += 1
        self.edits += row["edits"]
        self.words += row["words"]
        self.exact += row["edits"] == 0
        self.close += row["edits"] <= 0.15 * row["words"]
        self.failed += bool(row["error"])
        self.speech += row["seconds"]
        self.recognise += (row["recognise_ms"] or 0) / 1000
        self.client += row["client"]

    def cells(self):
        share = lambda n: f"{100 * n / self.count:.0f} %"
        return [f"{self.count}" + (f" ({self.failed} failed)" if self.failed else ""),
                f"{100 * self.edits / max(self.words, 1):.1f} %", share(self.exact),
                share(self.close), f"{self.recognise / self.speech:.2f} s",
                f"{self.client / self.speech:.2f} s"]


def table(title, key_names, tallies):
    print(f"\n{title}\n")
    header = key_names + ["Utterances", "WER", "Exact", "WER ≤ 15 %", "Recognition / s",
                          "Request / s"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for key in sorted(tallies):
        print("| " + " | ".join(list(key) + tallies[key].cells()) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--space", required=True, help="the local Space's address")
    parser.add_argument("--log", required=True, help="the local Space's log file")
    parser.add_argument("--encoder", required=True, help="zarnu-bench-encode")
    parser.add_argument("--work", required=True, help="a folder for the audio files")
    parser.add_argument("--sentences", type=int, default=0,
                        help="how many sentences (two thirds tuning, one third held out, "
                             "spread over the groups); 0 for all")
    parser.add_argument("--sets", default="tuning,held-out",
                        help="comma-separated: tuning, held-out")
    parser.add_argument("--voices", default=DEFAULT_VOICES,
                        help="comma-separated, each flite:NAME or espeak-ng:NAME")
    parser.add_argument("--paths", default="wav,opus", help="comma-separated: wav, opus")
    parser.add_argument("--mic-voice", default="flite:kal",
                        help="the voice sent through the virtual microphone, or none")
    parser.add_argument("--target", default="Spanish", help="target language of the jobs")
    parser.add_argument("--details", default="", help="write every utterance here (TSV)")
    options = parser.parse_args()

    sets = {name: read_corpus(path) for name, path in CORPUS.items()}
    if options.sentences > 0:
        tuning = round(options.sentences * 2 / 3)
        sets = {"tuning": spread(sets["tuning"], tuning),
                "held-out": spread(sets["held-out"], options.sentences - tuning)}
    chosen = [s for s in options.sets.split(",") if s]
    if any(s not in CORPUS for s in chosen):
        raise SystemExit("--sets takes tuning and held-out")
    sets = {name: sentences for name, sentences in sets.items() if name in chosen}
    voices = [v for v in options.voices.split(",") if v]
    paths = [p for p in options.paths.split(",") if p]
    if any(p not in PATHS[:2] for p in paths):
        raise SystemExit("--paths takes wav and opus (the microphone has --mic-voice)")
    cases = [(voice, path) for voice in voices for path in paths]
    if options.mic_voice != "none":
        cases.append((options.mic_voice, "mic"))
        feed = os.environ.get("ZARNU_TEST_MIC_FEED", "mic_feed")
        warm = os.path.join(options.work, "warm.wav")
        speak(options.mic_voice, "Hello.", warm)
        through_microphone(warm, 1.0, os.path.join(options.work, "warm-mic.wav"), feed,
                           "virtual_mic")

    space = Space(options.space, options.log, options.target)
    warm = os.path.join(options.work, "warm-space.wav")
    speak("flite:slt", "Good morning.", warm)
    space.translate(warm, "audio/wav")

    rows = []
    total = sum(len(s) for s in sets.values()) * len(cases)
    print(f"{total} utterances: {sum(len(s) for s in sets.values())} sentences "
          f"({', '.join(f'{len(s)} {n}' for n, s in sets.items())}) × {len(cases)} voice and "
          f"path cases; English to {options.target}", file=sys.stderr)
    for set_name, sentences in sets.items():
        for number, (group, sentence) in enumerate(sentences):
            for voice in dict.fromkeys(voice for voice, _ in cases):
                spoken = os.path.join(options.work, "spoken.wav")
                speak(voice, sentence, spoken)
                rate, seconds = wav_rate_and_seconds(spoken)
                band = "narrow (8 kHz)" if rate <= 8000 else "wide (16 kHz+)"
                for case_voice, path in cases:
                    if case_voice != voice:
                        continue
                    sent, media_type = os.path.join(options.work, "sent.wav"), "audio/wav"
                    if path == "wav":
                        if rate > 8000:
                            # Repeatable dither: recognition of some voices turns on it.
                            run(["sox", "-R", spoken, "-r", "16000", "-c", "1", "-b", "16", sent])
                        else:
                            sent = spoken
                    elif path == "opus":
                        sent, media_type = os.path.join(options.work, "sent.ogg"), "audio/ogg"
                        run([options.encoder, spoken, sent])
                    else:
                        recorded = os.path.join(options.work, "recorded.wav")
                        through_microphone(spoken, seconds, recorded, feed, "virtual_mic")
                        sent, media_type = os.path.join(options.work, "sent.ogg"), "audio/ogg"
                        run([options.encoder, recorded, sent])
                    error = ""
                    try:
                        heard, translation, client, recognise_ms = space.translate(sent,
                                                                                   media_type)
                    except (urllib.error.URLError, OSError, ValueError) as failure:
                        heard, translation, client, recognise_ms = "", "", 0.0, None
                        error = str(failure)
                    reference = words(sentence)
                    rows.append({"set": set_name, "group": group, "voice": voice,
                                 "band": band, "path": PATH_NAMES[path], "sentence": sentence,
                                 "heard": heard, "translation": translation,
                                 "edits": edit_distance(reference, words(heard)),
                                 "words": len(reference), "seconds": seconds,
                                 "client": client, "recognise_ms": recognise_ms,
                                 "error": error})
            print(f"  {set_name}: {number + 1}/{len(sentences)}", file=sys.stderr)

    by_case, by_voice, by_group = (defaultdict(Tally) for _ in range(3))
    for row in rows:
        by_case[(row["set"], row["band"], row["path"])].add(row)
        by_voice[(row["set"], row["voice"], row["path"])].add(row)
        by_group[(row["set"], row["group"], row["band"])].add(row)
    table("By sentence set, band and path (the time columns are per second of speech)",
          ["Set", "Band", "Path"], by_case)
    table("By voice", ["Set", "Voice", "Path"], by_voice)
    table("By group of sentences", ["Set", "Group", "Band"], by_group)

    if options.details:
        fields = ["set", "group", "voice", "band", "path", "sentence", "heard", "translation",
                  "edits", "words", "seconds", "client", "recognise_ms", "error"]
        with open(options.details, "w", encoding="utf-8") as out:
            out.write("\t".join(fields) + "\n")
            for row in rows:
                out.write("\t".join(str(row[f]).replace("\t", " ") for f in fields) + "\n")
        print(f"\nEvery utterance: {options.details}")


if __name__ == "__main__":
    main()
