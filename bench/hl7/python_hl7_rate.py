"""Parses and re-writes the messages of a file with python3-hl7 and prints the
rate in messages per second. Messages are separated by a line feed."""
import sys
import time

import hl7

messages = open(sys.argv[1], encoding='utf-8', newline='').read().split('\n')
messages = [m for m in messages if m]
start = time.perf_counter()
total = 0
for text in messages:
    total += len(str(hl7.parse(text)))
elapsed = time.perf_counter() - start
print('%.1f %d' % (len(messages) / elapsed, total))
