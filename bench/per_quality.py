#!/usr/bin/env python3
"""Mean bytes, SSIM and butteraugli distance of two settings at each quality.

Reads lines "NAME SETTING QUALITY BYTES SECONDS SSIM BUTTERAUGLI" on
standard input and prints a Markdown table of the pictures that both
settings encoded: the quality keeps its meaning where the second
setting's SSIM and distance stay where the first's are.
  per_quality.py BASELINE SETTING < samples
"""
import sys
from collections import defaultdict


def main():
    baseline, setting = sys.argv[1], sys.argv[2]
    rows = defaultdict(dict)
    for line in sys.stdin:
        name, s, quality, size, _, ssim, distance = line.split()
        if s in (baseline, setting):
            rows[(s, int(quality))][name] = (int(size), float(ssim), float(distance))
    print(f"| Quality | Pictures | {baseline}: KiB, SSIM, butteraugli | {setting}: KiB, SSIM, butteraugli "
          "| SSIM change | butteraugli change |")
    print("|---|---|---|---|---|---|")
    for quality in sorted({q for _, q in rows}):
        a, b = rows[(baseline, quality)], rows[(setting, quality)]
        names = sorted(set(a) & set(b))
        if not names:
            continue
        def mean(r, i):
            return sum(r[n][i] for n in names) / len(names)
        print(f"| {quality} | {len(names)} | {mean(a, 0) / 1024:.1f}, {mean(a, 1):.4f}, {mean(a, 2):.3f} "
              f"| {mean(b, 0) / 1024:.1f}, {mean(b, 1):.4f}, {mean(b, 2):.3f} "
              f"| {mean(b, 1) - mean(a, 1):+.4f} | {mean(b, 2) - mean(a, 2):+.3f} |")


if __name__ == "__main__":
    main()
