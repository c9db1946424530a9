#!/usr/bin/env python3
"""Writes WarnSound.wav, the default alarm sound of a new program folder:
two-tone beeps followed by a pause, so that it loops as a pulsing alarm.
22050 Hz, mono, 16-bit PCM. Run from this folder: python3 make_warnsound.py"""
import math
import struct
import wave

RATE = 22050
AMPLITUDE = 0.45 * 32767
FADE = int(0.006 * RATE)          # soft edges, no clicks


def tone(freq, seconds):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        edge = min(1.0, i / FADE, (n - 1 - i) / FADE)
        # a little third harmonic makes it cut through on small speakers
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(6 * math.pi * freq * i / RATE)
        out.append(int(AMPLITUDE * edge * s / 1.25))
    return out


def silence(seconds):
    return [0] * int(seconds * RATE)


samples = []
for _ in range(2):
    samples += tone(988, 0.14) + silence(0.04) + tone(740, 0.14) + silence(0.06)
samples += silence(0.35)

with wave.open("WarnSound.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", s) for s in samples))
