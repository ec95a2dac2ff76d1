#!/usr/bin/env python3
"""Writes the three benchmark trees into SCRATCH/src-{big,small,random}; run.sh zips them."""
import os
import random
import sys

scratch = sys.argv[1]
mib = int(sys.argv[2]) if len(sys.argv) > 2 else 256
rng = random.Random(1)

# (a) one large compressible file: numbered log-like lines (deflates to about a quarter).
os.makedirs(f"{scratch}/src-big", exist_ok=True)
with open(f"{scratch}/src-big/big.log", "wb") as f:
    left, n = mib << 20, 0
    while left > 0:
        block = "".join(f"{n + i:09d} INFO worker-{(n + i) % 17} processed item {(n + i) * 7919 % 100003}\n"
                        for i in range(20000)).encode()[:left]
        f.write(block)
        left -= len(block)
        n += 20000

# (b) 5,000 small files of 4-16 KiB in nested folders (10 x 10 folders, 50 files each).
words = [b"alpha", b"beta", b"gamma", b"delta", b"survey", b"answer", b"value", b"Vextorin"]
for i in range(5000):
    folder = f"{scratch}/src-small/d{i % 10}/e{(i // 10) % 10}"
    os.makedirs(folder, exist_ok=True)
    size = rng.randint(4096, 16384)
    data = bytearray()
    while len(data) < size:
        data += rng.choice(words) + b" " + str(rng.randint(0, 999999)).encode() + b"\n"
    with open(f"{folder}/f{i:04d}.txt", "wb") as f:
        f.write(data[:size])

# (c) one large incompressible file.
os.makedirs(f"{scratch}/src-random", exist_ok=True)
with open(f"{scratch}/src-random/random.bin", "wb") as f:
    for _ in range(mib):
        f.write(os.urandom(1 << 20))
