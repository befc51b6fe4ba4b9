#!/usr/bin/python3
"""Makes src/game/solver_pagodas.inc: pagoda functions of the Cross board for the solver.

A pagoda function gives every hole a weight w such that for every jump from x over y into z,
w(x) + w(y) >= w(z): no jump raises the weighted sum of the pegs. So a single peg on hole t can
only be left from a position whose sum is at least w(t); the solver drops t as a possible last
hole where the sum is lower.

The functions are found by integer programming (scipy's HiGHS): for positions met in random
games from the start (a fixed seed), and for each hole where such a position may still end, the
weights that rule the hole out by the widest margin, then the smallest such weights. A function is
kept when no function kept before (or a mirror or turn of one) already rules that hole out.
Run with /usr/bin/python3 (Debian's python3-scipy); the output is the same on every run.
"""
import random
import sys

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp

CELLS = [(r, c) for r in range(7) for c in range(7) if 2 <= r <= 4 or 2 <= c <= 4]
INDEX = {rc: i for i, rc in enumerate(CELLS)}
JUMPS = []
for r, c in CELLS:
    for dr, dc in ((0, 1), (1, 0), (0, -1), (-1, 0)):
        o, t = (r + dr, c + dc), (r + 2 * dr, c + 2 * dc)
        if o in INDEX and t in INDEX:
            JUMPS.append(((r, c), o, t))

LOW, HIGH = -1, 3
PROBES = 4000
MAX_FUNCTIONS = 48


def symmetries(rc):
    r, c = rc
    out = []
    for k in range(8):
        rr, cc = r, c
        if k & 1:
            rr = 6 - rr
        if k & 2:
            cc = 6 - cc
        if k & 4:
            rr, cc = cc, rr
        out.append((rr, cc))
    return out


def signature(pegs):
    s = 0
    for f in range(2):
        count = [0, 0, 0]
        for r, c in pegs:
            count[((r + c) if f == 0 else (r - c + 9)) % 3] += 1
        a, b, cc = (x & 1 for x in count)
        s |= ((a ^ b) | ((b ^ cc) << 1)) << (2 * f)
    return s


ENDS = {}
for rc in CELLS:
    ENDS.setdefault(signature([rc]), []).append(rc)


def children(pegs):
    out = []
    for x, y, z in JUMPS:
        if x in pegs and y in pegs and z not in pegs:
            out.append((pegs - {x, y}) | {z})
    return out


def probes():
    rng = random.Random(20240615)
    start = frozenset(CELLS) - {(3, 3)}
    found, seen = [], set()
    while len(found) < PROBES:
        p = start
        while True:
            if 16 <= len(p) <= 28 and p not in seen:
                seen.add(p)
                found.append(p)
            nxt = children(p)
            if not nxt:
                break
            p = frozenset(rng.choice(sorted(nxt, key=sorted)))
    return found[:PROBES]


def main():
    a = np.zeros((len(JUMPS), len(CELLS)))
    for k, (x, y, z) in enumerate(JUMPS):
        a[k, INDEX[x]] += 1
        a[k, INDEX[y]] += 1
        a[k, INDEX[z]] -= 1
    pagoda = LinearConstraint(a, 0, np.inf)
    whole = np.ones(len(CELLS))
    kept = []      # (end hole, weights by hole)
    images = []    # every mirror and turn of the kept ones
    for p in probes():
        for t in ENDS.get(signature(p), []):
            if any(e == t and sum(w[h] for h in p) < w[t] for e, w in images):
                continue
            goal = np.zeros(len(CELLS))
            goal[INDEX[t]] = 1
            for h in p:
                goal[INDEX[h]] -= 1
            best = milp(-goal, constraints=[pagoda], integrality=whole, bounds=Bounds(LOW, HIGH))
            if best.status != 0 or -best.fun < 0.5:
                continue
            small = milp(whole, constraints=[pagoda, LinearConstraint(goal, 1, np.inf)],
                         integrality=whole, bounds=Bounds(LOW, HIGH))
            w = {rc: int(round(small.x[INDEX[rc]])) for rc in CELLS}
            kept.append((t, w))
            for k in range(8):
                images.append((symmetries(t)[k], {symmetries(rc)[k]: v for rc, v in w.items()}))
            if len(kept) >= MAX_FUNCTIONS:
                break
        if len(kept) >= MAX_FUNCTIONS:
            break
    out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w")
    out.write("// Made by tools/solver_pagodas.py; do not edit.\n")
    out.write("// {last hole's row, its column, weights by row and column (-9: no hole)}\n")
    for t, w in kept:
        rows = []
        for r in range(7):
            rows.append(",".join("%2d" % w.get((r, c), -9) for c in range(7)))
        out.write("{%d, %d, {%s}},\n" % (t[0], t[1], ",  ".join(rows)))
    print("%d functions" % len(kept), file=sys.stderr)


if __name__ == "__main__":
    main()
