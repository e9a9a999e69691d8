#!/usr/bin/env python3
"""Where two processes' memory differs, mapping by mapping: PSS summed per
mapped file (or [heap], [anon], [stack]) and permissions, B minus A, the
largest differences first. For the smaps files startup.py keeps
(ORVANE_BENCH_SMAPS=DIR), e.g. the program's web process beside the page
floor's:

  python3 bench/host/smaps_diff.py "DIR/page floor-WebKitWebProces-1.smaps" \\
      DIR/program-WebKitWebProces-2.smaps [MIN_KB]

Code pages are counted in 64 KiB steps: a fault maps the pages around it.
"""
import collections
import re
import sys

HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ ")
FIELDS = ("Pss", "Anonymous")


def load(path):
    """{(name, permissions): Counter of the FIELDS in KiB}."""
    totals = collections.defaultdict(collections.Counter)
    key = None
    with open(path) as f:
        for line in f:
            if HEADER.match(line):
                parts = line.split(None, 5)
                name = parts[5].strip() if len(parts) > 5 else "[anon]"
                key = (name, parts[1])
            else:
                field, _, value = line.partition(":")
                if field in FIELDS and key is not None:
                    totals[key][field] += int(value.split()[0])
    return totals


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    a, b = load(sys.argv[1]), load(sys.argv[2])
    least = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    empty = collections.Counter()
    rows = sorted(((b.get(k, empty)["Pss"] - a.get(k, empty)["Pss"], k) for k in set(a) | set(b)),
                  key=lambda r: -abs(r[0]))
    total_a, total_b = (sum(v["Pss"] for v in t.values()) for t in (a, b))
    print(f"PSS {total_a} -> {total_b} KiB ({total_b - total_a:+d})")
    print(f"{'diff':>7} {'A':>7} {'B':>7} {'anon A':>7} {'anon B':>7}  mapping")
    for diff, key in rows:
        if abs(diff) < least:
            break
        ka, kb = a.get(key, empty), b.get(key, empty)
        print(f"{diff:+7d} {ka['Pss']:7d} {kb['Pss']:7d} {ka['Anonymous']:7d} {kb['Anonymous']:7d}  {key[1]} {key[0]}")


if __name__ == "__main__":
    main()
