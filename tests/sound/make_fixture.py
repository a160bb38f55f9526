#!/usr/bin/env python3
"""Writes the small WAVE files of tests/sound/fixture/, which the build packs into the
sound_probe test library. Run it again after changing a file's recipe here; the files are
kept in the repository so that the build needs nothing but CMake.

  1    8-bit 11025 Hz, 16-byte "fmt ", odd-sized "data" (a pad byte follows)
  2    the samples of 1 with a "LIST" chunk between "WAVE" and "fmt "
  3    the samples of 1 with a "LIST" chunk after "data"
  4    the samples of 1 after an odd-sized, padded "LIST"; an 18-byte "fmt "
  5    16-bit 22050 Hz, 18-byte "fmt "
  10   a "data" chunk that claims more bytes than the file holds
  11   16-bit stereo: the sound device plays only mono
  12   no "data" chunk
  13   a RIFF file of form "AVI ", not "WAVE"
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")


def chunk(cid, body):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


def riff(form, body):
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + form + body


def fmt(bits, rate, channels=1, extra=False):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    return chunk(b"fmt ", body + (struct.pack("<H", 0) if extra else b""))


def square8(frames, period=20, amplitude=100):
    """Unsigned 8-bit square wave that starts high, so the first sample is already loud."""
    return bytes(128 + (amplitude if (i % period) < period // 2 else -amplitude)
                 for i in range(frames))


def square16(frames, period=20, amplitude=8000):
    return b"".join(struct.pack("<h", amplitude if (i % period) < period // 2 else -amplitude)
                    for i in range(frames))


LIST_INFO = chunk(b"LIST", b"INFO" + chunk(b"ICMT", b"fixture\0"))
LIST_ODD = chunk(b"LIST", b"INFO" + b"odd")  # 7 bytes of body, then a pad byte

SAMPLES_8 = square8(1103)  # 0.1 s at 11025 Hz, odd
SAMPLES_16 = square16(1103)

FILES = {
    1: riff(b"WAVE", fmt(8, 11025) + chunk(b"data", SAMPLES_8)),
    2: riff(b"WAVE", LIST_INFO + fmt(8, 11025) + chunk(b"data", SAMPLES_8)),
    3: riff(b"WAVE", fmt(8, 11025) + chunk(b"data", SAMPLES_8) + LIST_INFO),
    4: riff(b"WAVE", LIST_ODD + fmt(8, 11025, extra=True)
            + chunk(b"data", SAMPLES_8)),
    5: riff(b"WAVE", fmt(16, 22050, extra=True) + chunk(b"data", SAMPLES_16)),
    10: riff(b"WAVE", fmt(8, 11025) + b"data" + struct.pack("<I", 5000) + SAMPLES_8[:100]),
    11: riff(b"WAVE", fmt(16, 22050, channels=2) + chunk(b"data", SAMPLES_16)),
    12: riff(b"WAVE", fmt(8, 11025) + LIST_INFO),
    13: riff(b"AVI ", fmt(8, 11025) + chunk(b"data", SAMPLES_8)),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for ident, data in FILES.items():
        with open(os.path.join(HERE, f"{ident}.wav"), "wb") as out:
            out.write(data)
