#!/usr/bin/env python3
"""Writes the default cabinet impulse response, TestCabinetIR.wav.

A synthetic 1x12 guitar-cabinet response: a short decaying noise burst with a
few early reflections, shaped by a speaker-like curve (low resonance near
110 Hz, presence peak near 2.5 kHz, steep roll-off above 5 kHz). The output is
a deterministic RIFF/WAVE file: PCM, mono, 44.1 kHz, 24 bits, 5,082 frames,
with "bext" and "junk" chunks before the data chunk (15,982 bytes in all).
"""
import math
import struct
import sys

RATE = 44100
FRAMES = 5082


class Biquad:
    def __init__(self, b0, b1, b2, a0, a1, a2):
        self.c = (b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0)
        self.s1 = self.s2 = 0.0

    def __call__(self, x):
        b0, b1, b2, a1, a2 = self.c
        y = b0 * x + self.s1
        self.s1 = b1 * x - a1 * y + self.s2
        self.s2 = b2 * x - a2 * y
        return y


def highpass(f, q):
    w = 2 * math.pi * f / RATE
    al = math.sin(w) / (2 * q)
    c = math.cos(w)
    return Biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al)


def lowpass(f, q):
    w = 2 * math.pi * f / RATE
    al = math.sin(w) / (2 * q)
    c = math.cos(w)
    return Biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al)


def peak(f, q, db):
    w = 2 * math.pi * f / RATE
    al = math.sin(w) / (2 * q)
    c = math.cos(w)
    a = 10 ** (db / 40)
    return Biquad(1 + al * a, -2 * c, 1 - al * a, 1 + al / a, -2 * c, 1 - al / a)


def excitation():
    # A unit click, a few early reflections and a fast-decaying noise tail from
    # a fixed linear congruential generator, so every run gives the same bytes.
    state = 20240611
    out = [0.0] * FRAMES
    out[0] = 1.0
    for delay_ms, gain in ((0.35, -0.45), (0.9, 0.3), (1.7, -0.18), (2.6, 0.1)):
        out[int(round(delay_ms * 0.001 * RATE))] += gain
    for i in range(1, FRAMES):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        noise = state / 2147483648.0 - 1.0
        out[i] += 0.12 * noise * math.exp(-i / (0.006 * RATE))
    return out


def response():
    chain = [highpass(70, 0.7), peak(110, 1.2, 5.0), peak(400, 0.9, -3.0),
             peak(2500, 1.4, 6.0), peak(3800, 2.0, -4.0),
             lowpass(5200, 0.707), lowpass(5200, 0.707), lowpass(7000, 0.6)]
    samples = []
    for x in excitation():
        for f in chain:
            x = f(x)
        samples.append(x)
    fade = int(0.02 * RATE)
    for k in range(fade):
        samples[FRAMES - fade + k] *= 0.5 * (1 + math.cos(math.pi * (k + 1) / fade))
    scale = 0.89 / max(abs(s) for s in samples)
    return [s * scale for s in samples]


def chunk(tag, body):
    assert len(body) % 2 == 0
    return tag + struct.pack("<I", len(body)) + body


def bext_body():
    def text(s, n):
        return s.encode("ascii").ljust(n, b"\0")
    body = (text("Default cabinet impulse response", 256) + text("Palvern Guitar", 32)
            + text("make-cabinet-ir.py", 32) + text("2026-01-01", 10) + text("00:00:00", 8)
            + struct.pack("<QH", 0, 1) + bytes(64) + bytes(10) + bytes(180))
    assert len(body) == 602
    return body


def main(path):
    data = bytearray()
    for s in response():
        v = max(-8388608, min(8388607, int(round(s * 8388607))))
        data += struct.pack("<i", v)[:3]
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 3, 3, 24)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"bext", bext_body()) + chunk(b"junk", bytes(74)) + chunk(b"data", bytes(data))
    wav = b"RIFF" + struct.pack("<I", len(body)) + body
    with open(path, "wb") as out:
        out.write(wav)


if __name__ == "__main__":
    main(sys.argv[1])
