#!/usr/bin/env python3
"""BD-rate of each setting against a baseline on every score of
bench/webp_look.sh.

Reads lines "NAME SETTING QUALITY BYTES SSIM SSIMULACRA2 BUTTERAUGLI
3-NORM" on standard input; butteraugli's two are negated so that higher is
better. Prints a Markdown table of each setting's mean BD-rate over the
pictures (bench/bd_rate.py's fit), and its bytes over the qualities
against the baseline's.
  bd_rate_look.py BASELINE < samples
"""
import sys
from collections import defaultdict

from bd_rate import bd_rate

SCORES = ("SSIMULACRA2", "butteraugli", "3-norm", "SSIM")


def main():
    baseline = sys.argv[1]
    rows = defaultdict(list)
    for line in sys.stdin:
        name, setting, _, size, ssim, s2, butter, norm = line.split()
        rows[(setting, name)].append((float(s2), -float(butter), -float(norm), float(ssim), int(size)))
    settings = sorted({s for s, _ in rows}, key=lambda s: (s != baseline, s))
    names = sorted({n for s, n in rows if s == baseline})
    base_bytes = sum(r[4] for n in names for r in rows[(baseline, n)])
    print("| Setting | " + " | ".join(f"BD-rate, {s}" for s in SCORES) + " | Bytes, all qualities |")
    print("|---|" + "---|" * (len(SCORES) + 1))
    for setting in settings:
        cells = []
        for k in range(len(SCORES)):
            values = [bd_rate([(r[k], r[4]) for r in rows[(baseline, n)]],
                              [(r[k], r[4]) for r in rows[(setting, n)]]) for n in names if rows[(setting, n)]]
            values = [v for v in values if v is not None]
            cells.append(f"{sum(values) / len(values):+.1f}%" if values else "–")
        size = sum(r[4] for n in names for r in rows[(setting, n)])
        print(f"| {setting} | " + " | ".join(cells) + f" | {size / base_bytes:.3f}× |")


if __name__ == "__main__":
    main()
