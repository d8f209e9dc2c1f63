#!/usr/bin/env python3
"""Draws the blue-noise threshold map of --dither blue-noise by void and
cluster (Ulichney, 1993): a 64 x 64 toroidal map holding every rank 0..4095
once, written as src/screen/BlueNoiseMap.inc. Plain Python with its own
generator, so the map is the same wherever it is drawn again:

    data/make-blue-noise.py > src/screen/BlueNoiseMap.inc
"""
import math
import sys

SIDE = 64
N = SIDE * SIDE
SIGMA = 1.5
# The initial pattern's share of ones.
INITIAL = N // 10


def kernel():
    """The Gaussian energy of a one at (0, 0) at every point of the torus."""
    k = [0.0] * N
    for dy in range(SIDE):
        for dx in range(SIDE):
            x = min(dx, SIDE - dx)
            y = min(dy, SIDE - dy)
            k[dy * SIDE + dx] = math.exp(-(x * x + y * y) / (2 * SIGMA * SIGMA))
    return k


KERNEL = kernel()


def add(energy, i, sign):
    """A one at i added (sign 1) or taken away (-1)."""
    iy, ix = divmod(i, SIDE)
    for y in range(SIDE):
        row = ((y - iy) % SIDE) * SIDE
        base = y * SIDE
        for x in range(SIDE):
            energy[base + x] += sign * KERNEL[row + (x - ix) % SIDE]


def energy_of(pattern):
    energy = [0.0] * N
    for i in range(N):
        if pattern[i]:
            add(energy, i, 1)
    return energy


def tightest(pattern, energy, value):
    """The point holding value with the most energy (the first on a tie)."""
    best, at = -1.0, -1
    for i in range(N):
        if pattern[i] == value and energy[i] > best:
            best, at = energy[i], i
    return at


def largest_void(pattern, energy, value):
    """The point without value with the least energy (the first on a tie)."""
    best, at = float("inf"), -1
    for i in range(N):
        if pattern[i] != value and energy[i] < best:
            best, at = energy[i], i
    return at


def initial_pattern():
    # A linear congruential generator of its own: the same on every Python.
    state = 12345
    pattern = [0] * N
    placed = 0
    while placed < INITIAL:
        state = (state * 1103515245 + 12345) % (1 << 31)
        i = (state >> 8) % N
        if not pattern[i]:
            pattern[i] = 1
            placed += 1
    energy = energy_of(pattern)
    # Move the tightest cluster's one into the largest void until it would
    # go back where it came from.
    while True:
        cluster = tightest(pattern, energy, 1)
        pattern[cluster] = 0
        add(energy, cluster, -1)
        void = largest_void(pattern, energy, 1)
        pattern[void] = 1
        add(energy, void, 1)
        if void == cluster:
            return pattern


def main():
    start = initial_pattern()
    rank = [0] * N
    # Phase 1: the initial ones, ranked by taking away the tightest cluster.
    pattern = start[:]
    energy = energy_of(pattern)
    for r in range(INITIAL - 1, -1, -1):
        i = tightest(pattern, energy, 1)
        pattern[i] = 0
        add(energy, i, -1)
        rank[i] = r
    # Phase 2: ones added to the largest void up to half the map.
    pattern = start[:]
    energy = energy_of(pattern)
    for r in range(INITIAL, N // 2):
        i = largest_void(pattern, energy, 1)
        pattern[i] = 1
        add(energy, i, 1)
        rank[i] = r
    # Phase 3: the zeros as the minority, each tightest cluster of them next.
    zeros = [1 - v for v in pattern]
    energy = energy_of(zeros)
    for r in range(N // 2, N):
        i = tightest(zeros, energy, 1)
        zeros[i] = 0
        add(energy, i, -1)
        rank[i] = r
    assert sorted(rank) == list(range(N))
    out = sys.stdout
    out.write("// Drawn by data/make-blue-noise.py (void and cluster, 64 x 64, sigma 1.5):\n")
    out.write("// every rank 0..4095 once, rows top to bottom. Do not edit by hand.\n")
    for y in range(SIDE):
        row = rank[y * SIDE:(y + 1) * SIDE]
        out.write(",".join(str(v) for v in row) + ",\n")


if __name__ == "__main__":
    main()
