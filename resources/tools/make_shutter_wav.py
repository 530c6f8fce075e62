#!/usr/bin/env python3
"""Writes resources/wav/cameraShutter.wav: the desktop capture's shutter, two
short clicks of decaying noise (the blades opening and closing) 70 ms apart,
16-bit mono at 22050 Hz, about 0.2 s. Deterministic: the same file each run."""
import math
import os
import random
import struct
import wave

RATE = 22050
AMPLITUDE = 0.7 * 32767


def click(length_s, decay_s, level, rng):
    n = int(length_s * RATE)
    out = []
    low = 0.0
    for i in range(n):
        t = i / RATE
        envelope = level * math.exp(-t / decay_s) * min(1.0, i / 20)
        # Noise through a gentle low-pass: a mechanical click, not a hiss.
        low += 0.35 * (rng.uniform(-1.0, 1.0) - low)
        out.append(envelope * low)
    return out


rng = random.Random(6115)
samples = click(0.045, 0.008, 1.0, rng)
samples += [0.0] * int(0.025 * RATE)
samples += click(0.12, 0.02, 0.8, rng)
peak = max(abs(s) for s in samples)
frames = b''.join(struct.pack('<h', int(AMPLITUDE * s / peak)) for s in samples)

path = os.path.join(os.path.dirname(__file__), '..', 'wav', 'cameraShutter.wav')
with wave.open(path, 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(frames)
