#!/usr/bin/env python3
"""Writes tests/data/render-phrase.mid, the phrase the render comparison plays.

About 14 seconds on channel 1 that touch each way the instrument sounds a
string: plain plucks, the three mutes, muted slap, slap and pop by technique
key and by velocity, legato (overlapping notes), a legato slide, slides in and
out, a pitch bend, sustain, and the two strum keys over a held chord (they
strum in programs with strum mode on and are plain notes elsewhere). A format 0
file at 480 ticks per beat and 120 beats per minute, so one tick is 1/960 s.
"""
import struct
import sys

TICKS_PER_SECOND = 960

# Technique keys: note 8 + (code - 1) selects articulation code 1 .. 10.
LIGHT_MUTE, MEDIUM_MUTE, HEAVY_MUTE = 8, 9, 10
LEGATO_SLIDE, SLIDE_IN, SLIDE_OUT = 11, 12, 13
MUTED_SLAP, SLAP, POP = 14, 15, 16
STRUM_FROM_LAST, STRUM_FROM_FIRST = 89, 91

events = []  # (seconds, bytes)


def note(start, length, key, velocity=90):
    events.append((start, bytes([0x90, key, velocity])))
    events.append((start + length, bytes([0x80, key, 64])))


def technique(start, length, key, played, velocity=96):
    # The technique key goes down just before the note and comes up after it.
    note(start - 0.01, length + 0.05, key, 100)
    note(start, length, played, velocity)


def bend(start, value):
    events.append((start, bytes([0xE0, value & 0x7F, value >> 7])))


def sustain(start, down):
    events.append((start, bytes([0xB0, 64, 127 if down else 0])))


t = 0.0
for key in (40, 45, 50, 55, 59, 64):          # plucks across the strings
    note(t, 0.35, key, 70 + (key % 5) * 8)
    t += 0.3
t += 0.3
for k, key in zip((LIGHT_MUTE, MEDIUM_MUTE, HEAVY_MUTE), (45, 47, 48)):
    technique(t, 0.3, k, key)
    t += 0.35
for k, key in zip((MUTED_SLAP, SLAP, POP), (40, 43, 55)):
    technique(t, 0.3, k, key, 112)
    t += 0.35
note(t, 0.3, 41, 127)                        # velocity slap and pop where enabled
note(t + 0.35, 0.3, 53, 124)
t += 0.8
note(t, 0.4, 45, 90)                         # legato: the next note starts first
note(t + 0.35, 0.4, 47, 80)
note(t + 0.7, 0.4, 48, 80)
t += 1.3
technique(t, 0.3, LEGATO_SLIDE, 50)          # legato slide up and back
note(t + 0.25, 0.4, 52, 80)
note(t + 0.6, 0.3, 50, 80)
t += 1.1
technique(t, 0.4, SLIDE_IN, 52)
t += 0.5
technique(t, 0.4, SLIDE_OUT, 55)
t += 0.6
note(t, 1.0, 57, 90)                         # bend up a tone and back
for i in range(9):
    bend(t + 0.1 + 0.05 * i, 8192 + i * 512)
for i in range(9):
    bend(t + 0.6 + 0.04 * i, 8192 + (8 - i) * 512)
t += 1.2
sustain(t, True)                             # sustained chord over released keys
for i, key in enumerate((43, 47, 50, 55)):
    note(t + 0.02 * i, 0.2, key, 85)
sustain(t + 0.9, False)
t += 1.1
chord = (40, 47, 52, 56, 59, 64)
for key in chord:                            # held chord, strummed down and up
    events.append((t, bytes([0x90, key, 90])))
note(t + 0.1, 0.3, STRUM_FROM_LAST, 110)
note(t + 0.6, 0.3, STRUM_FROM_FIRST, 90)
note(t + 1.1, 0.3, STRUM_FROM_LAST, 70)
for key in chord:
    events.append((t + 1.6, bytes([0x80, key, 64])))
t += 1.8
technique(t, 0.25, HEAVY_MUTE, 40, 100)      # a last muted note into silence

events.sort(key=lambda e: (round(e[0] * TICKS_PER_SECOND), e[1][0] & 0xF0 != 0x80))


def variable_length(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


track = bytearray(b"\x00\xFF\x51\x03\x07\xA1\x20")  # 500000 us per beat
last = 0
for seconds, message in events:
    tick = round(seconds * TICKS_PER_SECOND)
    track += variable_length(tick - last) + message
    last = tick
track += b"\x00\xFF\x2F\x00"

data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/render-phrase.mid"
with open(out, "wb") as f:
    f.write(data)
