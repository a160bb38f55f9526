#!/usr/bin/env python3
"""recordings.py - makes and checks the cockpit recordings of the two sounding gauge libraries.

The gauges of Orvik_Instr and Orvik_Engine play "WAVE" resources: a toggle-switch click, the
cabin-sign chime, the parking-brake handle and the radio altimeter's spoken height callouts. This
script writes them as RIFF/WAVE files into resources/<library>/<id>.wav, where the build picks them
up as data; nothing in the build needs a synthesizer.

    recordings.py make  RESOURCES_DIR   synthesize every recording and write its files
    recordings.py check RESOURCES_DIR   read every file back and check it; exit 1 on a fault

The click, the chime and the brake are synthesized here from seeded noise and damped sines, so they
come out byte for byte the same on every run. The callouts are spoken by espeak-ng and shaped by
sox (cockpit-speaker band, light compression); this script trims, fades, normalises and quantises
them. Only the Python standard library is used. tools/recordings/make-recordings.sh installs the
two programs and runs both steps.

Every file is PCM, one channel, little-endian, with chunks word-aligned (a pad byte after an odd
chunk). The layouts differ on purpose, as files from different editors do, and the loader of the
gauge libraries copes with all of them:

    fmt  chunk of 16 bytes (plain PCM record) or 18 bytes (with a zero extra-size field);
    a "LIST" chunk before "fmt " (the parking brake) or after "data" (the chime).

Index of this file:
    CATALOGUE        - one row per recording: its files, format and layout
    RIFF WRITER      - chunks and the file around them
    SIGNAL HELPERS   - envelopes, filters, normalising and quantising
    SYNTHESIZED      - the click, the chime and the parking brake
    SPOKEN CALLOUTS  - espeak-ng and sox
    CHECKER          - an independent reader that checks every file
    MAIN
"""

import array
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass

# -------------------------------------------------------------------------------------------------
# CATALOGUE
# -------------------------------------------------------------------------------------------------

LIST_NONE = "none"              # RIFF: fmt, data
LIST_BEFORE_FMT = "before fmt"  # RIFF: LIST, fmt, data
LIST_AFTER_DATA = "after data"  # RIFF: fmt, data, LIST

PEAK_DBFS = -1.0          # every recording is normalised to this peak
FADE_S = 0.004            # fade in and out of a spoken callout, so that nothing clicks
VOICE_LEAD_S = 0.010      # sound kept before a callout's first audible sample
VOICE_TAIL_S = 0.020      # and after its last
VOICE_GATE_DB = -40.0     # "audible": above this level relative to the callout's peak


@dataclass
class Recording:
    name: str                    # what the pilot hears; also the file's INAM tag
    files: list                  # [(library, resource id)], all holding the same bytes
    bits: int                    # 8 (unsigned) or 16 (signed)
    rate_hz: int
    fmt_bytes: int               # 16 or 18
    list_at: str                 # LIST_NONE, LIST_BEFORE_FMT or LIST_AFTER_DATA
    data_bytes: int = 0          # exact size of the data chunk, or 0 for "as long as it sounds"
    seconds: tuple = (0.2, 2.0)  # allowed duration
    words: str = ""              # text of a spoken callout

    @property
    def voice(self):
        return bool(self.words)


def callout(resource_id, words, fmt_bytes=16):
    return Recording(name=f'callout "{words}"', files=[("Orvik_Instr", resource_id)], bits=8,
                     rate_hz=11025, fmt_bytes=fmt_bytes, list_at=LIST_NONE, seconds=(0.2, 1.6),
                     words=words)


CATALOGUE = [
    Recording(name="switch click", files=[("Orvik_Instr", 80), ("Orvik_Engine", 430)], bits=16,
              rate_hz=22050, fmt_bytes=18, list_at=LIST_NONE, data_bytes=3828,
              seconds=(0.08, 0.09)),
    Recording(name="cabin-sign chime", files=[("Orvik_Engine", 490)], bits=16, rate_hz=11025,
              fmt_bytes=16, list_at=LIST_AFTER_DATA, data_bytes=32996, seconds=(1.4, 1.6)),
    Recording(name="parking brake", files=[("Orvik_Instr", 2450), ("Orvik_Engine", 1000)],
              bits=8, rate_hz=22050, fmt_bytes=18, list_at=LIST_BEFORE_FMT, seconds=(0.5, 0.8)),
    #       id   words                         ft
    callout(90, "two thousand five hundred"),  # 2 500
    callout(100, "one thousand"),              # 1 000
    callout(110, "five hundred"),              # 500
    callout(120, "four hundred"),              # 400
    callout(130, "three hundred"),             # 300
    callout(140, "two hundred"),               # 200
    callout(150, "one hundred"),               # 100
    callout(160, "fifty"),                     # 50
    callout(170, "forty"),                     # 40
    callout(180, "thirty"),                    # 30
    callout(190, "twenty"),                    # 20
    callout(200, "ten"),                       # 10
    callout(210, "minimums", fmt_bytes=18),    # decision height
]

# -------------------------------------------------------------------------------------------------
# RIFF WRITER
# -------------------------------------------------------------------------------------------------


def chunk(chunk_id, payload):
    """One RIFF chunk: id, little-endian size, payload, and a pad byte if the size is odd."""
    pad = b"\0" if len(payload) % 2 else b""
    return chunk_id + struct.pack("<I", len(payload)) + payload + pad


def fmt_chunk(rec):
    block_align = rec.bits // 8
    payload = struct.pack("<HHIIHH", 1, 1, rec.rate_hz, rec.rate_hz * block_align, block_align,
                          rec.bits)
    if rec.fmt_bytes == 18:
        payload += struct.pack("<H", 0)  # extra size: none for PCM
    return chunk(b"fmt ", payload)


def list_chunk(rec):
    """A LIST/INFO chunk naming the recording, as sound editors write it."""
    def text(tag, value):
        return chunk(tag, value.encode("ascii") + b"\0")
    return chunk(b"LIST", b"INFO" + text(b"INAM", rec.name) + text(b"ISFT", "Orvik recordings"))


def wave_file(rec, samples):
    """The bytes of a WAVE file holding `samples` (already quantised sample bytes)."""
    body = [fmt_chunk(rec), chunk(b"data", samples)]
    if rec.list_at == LIST_BEFORE_FMT:
        body.insert(0, list_chunk(rec))
    elif rec.list_at == LIST_AFTER_DATA:
        body.append(list_chunk(rec))
    form = b"WAVE" + b"".join(body)
    return b"RIFF" + struct.pack("<I", len(form)) + form

# -------------------------------------------------------------------------------------------------
# SIGNAL HELPERS
# -------------------------------------------------------------------------------------------------
# Signals are lists of floats, full scale = 1.0.


def damped_sine(out, rate_hz, start_s, freq_hz, amp, tau_s, phase=0.0, attack_s=0.0005):
    """Adds a sine of `freq_hz` that starts at `start_s`, rises over `attack_s` and decays with
    time constant `tau_s` (the ring of a struck part)."""
    first = int(start_s * rate_hz)
    w = 2.0 * math.pi * freq_hz / rate_hz
    for i in range(first, len(out)):
        t = (i - first) / rate_hz
        env = math.exp(-t / tau_s)
        if env < 1e-5:
            break
        if t < attack_s:
            env *= 0.5 - 0.5 * math.cos(math.pi * t / attack_s)
        out[i] += amp * env * math.sin(w * (i - first) + phase)


def noise_burst(out, rate_hz, start_s, amp, tau_s, rng):
    """Adds white noise with an exponential decay: the snap of metal on metal."""
    first = int(start_s * rate_hz)
    for i in range(first, len(out)):
        env = math.exp(-(i - first) / rate_hz / tau_s)
        if env < 1e-5:
            break
        out[i] += amp * env * rng.uniform(-1.0, 1.0)


def biquad_bandpass(x, rate_hz, centre_hz, q):
    """Band-pass (constant 0 dB peak gain) of the usual audio-cookbook form."""
    w = 2.0 * math.pi * centre_hz / rate_hz
    alpha = math.sin(w) / (2.0 * q)
    a0 = 1.0 + alpha
    b0, b2 = alpha / a0, -alpha / a0
    a1, a2 = -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0
    y = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    for i, xi in enumerate(x):
        yi = b0 * xi + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, xi, y1, yi
        y[i] = yi
    return y


def fade(x, rate_hz, in_s, out_s):
    """Raised-cosine fade in over `in_s` and out over `out_s`; the end samples become 0."""
    n_in, n_out = int(in_s * rate_hz), int(out_s * rate_hz)
    for i in range(min(n_in, len(x))):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_in)
    for i in range(min(n_out, len(x))):
        x[len(x) - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_out)
    return x


def normalise(x, peak_dbfs=PEAK_DBFS):
    """Scales `x` so that its largest magnitude is `peak_dbfs`."""
    peak = max(abs(v) for v in x)
    gain = 10.0 ** (peak_dbfs / 20.0) / peak
    return [v * gain for v in x]


def quantise(x, bits):
    """Sample bytes: 8-bit unsigned around 128, or 16-bit signed little-endian; rounded, no dither,
    so that a faded end is exactly silent."""
    if bits == 8:
        return bytes(max(0, min(255, 128 + round(v * 128.0))) for v in x)
    return struct.pack(f"<{len(x)}h", *(max(-32768, min(32767, round(v * 32768.0))) for v in x))

# -------------------------------------------------------------------------------------------------
# SYNTHESIZED
# -------------------------------------------------------------------------------------------------


def switch_click(rec):
    """A toggle switch snapping over: the lever's contact (a sharp noise snap and a bounce 6 ms
    later), the ring of the switch body and panel (damped sines from 1.8 to 7.4 kHz) and a dull
    thump of the panel itself; all gone within the 87 ms of the recording."""
    rate = rec.rate_hz
    rng = random.Random(80)
    x = [0.0] * (rec.data_bytes // 2)
    onset_s = 0.0015
    noise_burst(x, rate, onset_s, 1.0, 0.0006, rng)
    noise_burst(x, rate, onset_s + 0.006, 0.35, 0.0004, rng)
    #  Hz    amp   tau (s)
    ring = [(1850, 0.55, 0.0090),
            (3300, 0.40, 0.0050),
            (5200, 0.28, 0.0030),
            (7400, 0.18, 0.0018)]
    for start_s, level in ((onset_s, 1.0), (onset_s + 0.006, 0.4)):
        for freq, amp, tau in ring:
            damped_sine(x, rate, start_s, freq, amp * level, tau, rng.uniform(0, 2 * math.pi),
                        attack_s=0.0002)
    damped_sine(x, rate, onset_s, 140, 0.45, 0.012, attack_s=0.001)
    # A gentle low-pass takes the fizz off the top octave: the snap stays sharp but is no longer a
    # train of single-sample spikes.
    x = [0.0] + [0.7 * x[i] + 0.3 * x[i - 1] for i in range(1, len(x))]
    return normalise(fade(x, rate, 0.0, 0.010))


def cabin_chime(rec):
    """The cabin-sign chime: a high bell tone and, half a second later, one a major third lower
    ("bing-bong"). Each is a struck bar: its fundamental, the bar's inharmonic overtones at 2.76 and
    5.40 times it, and a little octave, every partial decaying on its own, the upper ones faster."""
    rate = rec.rate_hz
    x = [0.0] * (rec.data_bytes // 2)
    #  ratio  amp   tau (s)
    partials = [(1.00, 1.00, 0.42),
                (2.00, 0.18, 0.25),
                (2.76, 0.30, 0.16),
                (5.40, 0.10, 0.07)]
    for start_s, base_hz in ((0.004, 740.0), (0.500, 587.3)):
        for ratio, amp, tau in partials:
            damped_sine(x, rate, start_s, base_hz * ratio, amp, tau, attack_s=0.002)
    return normalise(fade(x, rate, 0.0, 0.120))


def parking_brake(rec):
    """The parking-brake handle pulled out: the pawl ratcheting over its teeth (nine clicks that
    come further apart as the pull slows), the hiss of the handle's cable in its sleeve, and the
    clunk of the handle locking."""
    rate = rec.rate_hz
    rng = random.Random(2450)
    x = [0.0] * (int(0.60 * rate) | 1)  # an odd number of 8-bit samples: the data chunk is padded
    t_s = 0.030
    for tooth in range(9):
        level = 0.55 + 0.1 * rng.uniform(-1, 1)
        noise_burst(x, rate, t_s, 0.8 * level, 0.0004, rng)
        damped_sine(x, rate, t_s, 2600 + rng.uniform(-80, 80), 0.6 * level, 0.004,
                    rng.uniform(0, 2 * math.pi), attack_s=0.0002)
        damped_sine(x, rate, t_s, 4100, 0.3 * level, 0.0025, rng.uniform(0, 2 * math.pi),
                    attack_s=0.0002)
        damped_sine(x, rate, t_s, 900, 0.3 * level, 0.006, rng.uniform(0, 2 * math.pi))
        t_s += 0.036 + 0.003 * tooth + rng.uniform(-0.003, 0.003)
    # The hiss swells while the handle moves and dies away once it locks.
    hiss = biquad_bandpass([rng.uniform(-1, 1) for _ in x], rate, 3500, 0.8)
    lock_s = t_s + 0.020
    for i, h in enumerate(hiss):
        t = i / rate
        if t < 0.25:
            env = t / 0.25
        elif t < lock_s:
            env = 1.0
        else:
            env = math.exp(-(t - lock_s) / 0.03)
        x[i] += 0.22 * env * h
    noise_burst(x, rate, lock_s, 0.9, 0.0008, rng)
    damped_sine(x, rate, lock_s, 1200, 0.7, 0.010, attack_s=0.0003)
    damped_sine(x, rate, lock_s, 230, 0.9, 0.018, attack_s=0.001)
    return normalise(fade(x, rate, 0.002, 0.020))

# -------------------------------------------------------------------------------------------------
# SPOKEN CALLOUTS
# -------------------------------------------------------------------------------------------------
# An aircraft's synthetic callout voice: an American English male voice, a little low and quick,
# heard through a cockpit speaker (300 Hz to 3.4 kHz) with light compression.

ESPEAK = ["espeak-ng", "-v", "en-us", "-p", "38", "-s", "190"]
SPEAKER = ["highpass", "300", "lowpass", "3400",
           "compand", "0.003,0.08", "-70,-70,-30,-30,0,-12", "0", "-90", "0.003",
           "gain", "-n", "-3"]


def spoken_callout(rec, workdir):
    spoken = os.path.join(workdir, "spoken.wav")
    shaped = os.path.join(workdir, "shaped.f32")
    subprocess.run(ESPEAK + ["-w", spoken, rec.words], check=True)
    subprocess.run(["sox", spoken, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1",
                    shaped, "rate", "-v", str(rec.rate_hz)] + SPEAKER, check=True)
    x = array.array("f")
    with open(shaped, "rb") as f:
        x.frombytes(f.read())
    if sys.byteorder != "little":
        x.byteswap()
    # Silence around the words, so that the margins below are whole however espeak-ng begins.
    margin = [0.0] * int(VOICE_LEAD_S * rec.rate_hz)
    x = margin + list(x) + margin
    # Keep the callout from just before its first audible sample to just after its last.
    gate = max(abs(v) for v in x) * 10.0 ** (VOICE_GATE_DB / 20.0)
    loud = [i for i, v in enumerate(x) if abs(v) >= gate]
    first = max(0, loud[0] - int(VOICE_LEAD_S * rec.rate_hz))
    last = min(len(x), loud[-1] + 1 + int(VOICE_TAIL_S * rec.rate_hz))
    return normalise(fade(x[first:last], rec.rate_hz, FADE_S, FADE_S))

# -------------------------------------------------------------------------------------------------
# CHECKER
# -------------------------------------------------------------------------------------------------
# Reads each file with its own parser (nothing from the writer above) and checks it against its
# catalogue row: layout, format, size, and a waveform that is loud enough, not clipped, and starts
# and ends on silence.


class Fault(Exception):
    pass


def walk_chunks(blob, at, where):
    """[(chunk id, payload)] of the chunks from offset `at` to the end of `blob`, checking every
    size and pad byte."""
    chunks = []
    while at < len(blob):
        if at + 8 > len(blob):
            raise Fault(f"{where}: {len(blob) - at} stray bytes at offset {at}")
        cid, size = blob[at:at + 4], struct.unpack_from("<I", blob, at + 4)[0]
        end = at + 8 + size + size % 2
        if end > len(blob):
            raise Fault(f"{where}: chunk {cid!r} at offset {at} runs past the end of its parent")
        if size % 2 and blob[end - 1] != 0:
            raise Fault(f"{where}: chunk {cid!r} at offset {at} has a nonzero pad byte")
        chunks.append((cid.decode("latin-1"), blob[at + 8:at + 8 + size]))
        at = end
    return chunks


def parse_riff(blob, where):
    """The chunks of a RIFF/WAVE file."""
    if len(blob) < 12 or blob[0:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise Fault(f"{where}: not a RIFF file of form WAVE")
    riff_size = struct.unpack_from("<I", blob, 4)[0]
    if riff_size != len(blob) - 8:
        raise Fault(f"{where}: RIFF size {riff_size}, file holds {len(blob) - 8}")
    return walk_chunks(blob, 12, where)


EXPECTED_ORDER = {
    LIST_NONE: ["fmt ", "data"],
    LIST_BEFORE_FMT: ["LIST", "fmt ", "data"],
    LIST_AFTER_DATA: ["fmt ", "data", "LIST"],
}


def decode(payload, bits):
    """Samples as floats, full scale = 1.0, and the codes at full scale."""
    if bits == 8:
        return [(b - 128) / 128.0 for b in payload], (0, 255), list(payload)
    codes = list(struct.unpack(f"<{len(payload) // 2}h", payload))
    return [c / 32768.0 for c in codes], (-32768, 32767), codes


def longest_run(codes, values):
    best = run = 0
    for c in codes:
        run = run + 1 if c in values else 0
        best = max(best, run)
    return best


def dbfs(v):
    return 20.0 * math.log10(v) if v > 0 else float("-inf")


def check_file(rec, path, blob):
    """Checks the bytes `blob` of one file; returns its figures (seconds, peak, RMS, lead and tail
    silence)."""
    chunks = parse_riff(blob, path)
    order = [cid for cid, _ in chunks]
    if order != EXPECTED_ORDER[rec.list_at]:
        raise Fault(f"{path}: chunks {order}, expected {EXPECTED_ORDER[rec.list_at]}")
    found = dict(chunks)

    fmt = found["fmt "]
    if len(fmt) != rec.fmt_bytes:
        raise Fault(f"{path}: fmt chunk of {len(fmt)} bytes, expected {rec.fmt_bytes}")
    tag, channels, rate, avg, align, bits = struct.unpack_from("<HHIIHH", fmt)
    wanted = (1, 1, rec.rate_hz, rec.rate_hz * rec.bits // 8, rec.bits // 8, rec.bits)
    if (tag, channels, rate, avg, align, bits) != wanted:
        raise Fault(f"{path}: fmt (tag, channels, rate, bytes/s, align, bits) = "
                    f"{(tag, channels, rate, avg, align, bits)}, expected {wanted}")
    if len(fmt) == 18 and struct.unpack_from("<H", fmt, 16)[0] != 0:
        raise Fault(f"{path}: fmt extra size is not 0")
    if "LIST" in found:
        if found["LIST"][0:4] != b"INFO":
            raise Fault(f"{path}: LIST chunk is not of type INFO")
        walk_chunks(found["LIST"], 4, path + " LIST")

    data = found["data"]
    if rec.data_bytes and len(data) != rec.data_bytes:
        raise Fault(f"{path}: data chunk of {len(data)} bytes, expected {rec.data_bytes}")
    seconds = len(data) / (rec.rate_hz * rec.bits // 8)
    if not rec.seconds[0] <= seconds <= rec.seconds[1]:
        raise Fault(f"{path}: {seconds:.3f} s long, expected {rec.seconds[0]} to {rec.seconds[1]} s")

    x, full_scale, codes = decode(data, rec.bits)
    clipped = longest_run(codes, full_scale)
    if clipped >= 3:
        raise Fault(f"{path}: {clipped} samples in a row at full scale (clipped)")
    peak = max(abs(v) for v in x)
    rms = math.sqrt(sum(v * v for v in x) / len(x))
    if not -1.5 <= dbfs(peak) <= -0.5:
        raise Fault(f"{path}: peak {dbfs(peak):.2f} dBFS, expected about {PEAK_DBFS} dBFS")
    if dbfs(rms) < -35.0:
        raise Fault(f"{path}: RMS {dbfs(rms):.1f} dBFS, nearly silent")
    for where, v in (("first", x[0]), ("last", x[-1])):
        if abs(v) > 2.0 / 128.0:
            raise Fault(f"{path}: {where} sample is {v:+.3f}, not silence (it would click)")

    gate = peak * 10.0 ** (VOICE_GATE_DB / 20.0)
    loud = [i for i, v in enumerate(x) if abs(v) >= gate]
    lead_s, tail_s = loud[0] / rec.rate_hz, (len(x) - 1 - loud[-1]) / rec.rate_hz
    if rec.voice and max(lead_s, tail_s) > 0.035:
        raise Fault(f"{path}: {lead_s * 1000:.0f} ms of silence before and {tail_s * 1000:.0f} ms "
                    f"after the callout, expected at most 35 ms")
    return seconds, dbfs(peak), dbfs(rms), lead_s, tail_s


def check(resources):
    faults = 0
    print(f"{'file':<24} {'recording':<38} {'format':<14} {'bytes':>6} {'ms':>6} "
          f"{'peak dB':>8} {'RMS dB':>7} {'lead ms':>8} {'tail ms':>8}")
    for rec in CATALOGUE:
        first = None
        for library, resource_id in rec.files:
            path = os.path.join(resources, library, f"{resource_id}.wav")
            name = f"{library}/{resource_id}.wav"
            try:
                if not os.path.isfile(path):
                    raise Fault(f"{path}: missing")
                with open(path, "rb") as f:
                    blob = f.read()
                first = first or (path, blob)
                if blob != first[1]:
                    raise Fault(f"{path}: differs from {first[0]}, which holds the same recording")
                seconds, peak, rms, lead_s, tail_s = check_file(rec, path, blob)
            except Fault as fault:
                print(f"FAULT {fault}")
                faults += 1
                continue
            fmt = f"{rec.bits}-bit {rec.rate_hz}"
            print(f"{name:<24} {rec.name:<38} {fmt:<14} {os.path.getsize(path):>6} "
                  f"{seconds * 1000:>6.0f} {peak:>8.2f} {rms:>7.1f} {lead_s * 1000:>8.1f} "
                  f"{tail_s * 1000:>8.1f}")
    total = sum(len(rec.files) for rec in CATALOGUE)
    print(f"recordings: {total - faults} passed, {faults} failed")
    return 1 if faults else 0

# -------------------------------------------------------------------------------------------------
# MAIN
# -------------------------------------------------------------------------------------------------

SYNTHESIZED = {
    "switch click": switch_click,
    "cabin-sign chime": cabin_chime,
    "parking brake": parking_brake,
}


def make(resources):
    with tempfile.TemporaryDirectory(prefix="recordings-") as workdir:
        for rec in CATALOGUE:
            x = spoken_callout(rec, workdir) if rec.voice else SYNTHESIZED[rec.name](rec)
            blob = wave_file(rec, quantise(x, rec.bits))
            for library, resource_id in rec.files:
                os.makedirs(os.path.join(resources, library), exist_ok=True)
                path = os.path.join(resources, library, f"{resource_id}.wav")
                with open(path, "wb") as f:
                    f.write(blob)
    return 0


def main(argv):
    if len(argv) != 3 or argv[1] not in ("make", "check"):
        print(f"usage: {os.path.basename(argv[0])} make|check RESOURCES_DIR", file=sys.stderr)
        return 2
    if argv[1] == "make":
        for program in ("espeak-ng", "sox"):
            if shutil.which(program) is None:
                print(f"{argv[0]}: {program} is not installed", file=sys.stderr)
                return 1
        return make(argv[2])
    return check(argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
