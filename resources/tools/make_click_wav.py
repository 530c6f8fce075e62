#!/usr/bin/env python3
"""Writes resources/wav/click.wav: a short, soft click (a key or button
tapped), a 2.4 kHz tone under a little filtered noise, struck at once and
dying away in a few milliseconds; 16-bit mono at 22050 Hz, 30 ms, its peak
at a third of full scale. Deterministic: the same file each run."""
import math
import os
import random
import struct
import wave

RATE = 22050
LENGTH_S = 0.030
PEAK = 0.33 * 32767

rng = random.Random(1114)
samples = []
low = 0.0
for i in range(int(LENGTH_S * RATE)):
    t = i / RATE
    # A soft attack of about 0.5 ms (no pop), then a fast decay.
    envelope = min(1.0, i / 11) * math.exp(-t / 0.004)
    low += 0.5 * (rng.uniform(-1.0, 1.0) - low)
    samples.append(envelope * (0.75 * math.sin(2 * math.pi * 2400 * t) + 0.25 * low))
# The last samples fade to silence, so the end does not tick.
for k in range(1, 23):
    samples[-k] *= (k - 1) / 22
peak = max(abs(s) for s in samples)
frames = b''.join(struct.pack('<h', int(round(PEAK * s / peak))) for s in samples)

path = os.path.join(os.path.dirname(__file__), '..', 'wav', 'click.wav')
with wave.open(path, 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(frames)
