#!/usr/bin/env python3
"""Writes resources/wav/alarm.wav: the stopwatches' alarm, three short beeps
of a 880 Hz tone with soft edges, 16-bit mono at 22050 Hz."""
import math
import os
import struct
import wave

RATE = 22050
BEEP_S = 0.18
GAP_S = 0.12
FREQ = 880.0
AMPLITUDE = 0.6 * 32767
FADE = int(0.01 * RATE)

def beep():
    n = int(BEEP_S * RATE)
    out = []
    for i in range(n):
        edge = min(1.0, i / FADE, (n - 1 - i) / FADE)
        out.append(int(AMPLITUDE * edge * math.sin(2 * math.pi * FREQ * i / RATE)))
    return out

samples = []
for _ in range(3):
    samples += beep()
    samples += [0] * int(GAP_S * RATE)

path = os.path.join(os.path.dirname(__file__), '..', 'wav', 'alarm.wav')
with wave.open(path, 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b''.join(struct.pack('<h', s) for s in samples))
