#!/usr/bin/env python3
"""Bjøntegaard delta rate of each encoder setting against a baseline.

Reads lines "NAME SETTING QUALITY BYTES SECONDS SSIM BUTTERAUGLI" on
standard input. For each picture, log(bytes) is fitted as a cubic in the
metric (SSIM, and butteraugli's distance negated so that higher is better)
over the qualities; the BD-rate is the mean difference of the two fits
over the metric range that both cover, as a percentage of the baseline's
bytes. Negative is smaller for the same look. Prints a Markdown table of
the mean over the pictures, and each setting's encoding time against the
baseline's.
  bd_rate.py BASELINE_PREFIX < samples   (jpeg-libvips, webp-libvips)
"""
import math
import sys
from collections import defaultdict


def cubic_fit(xs, ys):
    # Least squares by the normal equations, solved by Gaussian elimination.
    n = 4
    a = [[sum(x ** (i + j) for x in xs) for j in range(n)] for i in range(n)]
    b = [sum(y * x ** i for x, y in zip(xs, ys)) for i in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot], b[col], b[pivot] = a[pivot], a[col], b[pivot], b[col]
        for r in range(n):
            if r != col and a[col][col] != 0:
                f = a[r][col] / a[col][col]
                a[r] = [v - f * w for v, w in zip(a[r], a[col])]
                b[r] -= f * b[col]
    return [b[i] / a[i][i] for i in range(n)]


def integral(p, lo, hi):
    return sum(c * (hi ** (i + 1) - lo ** (i + 1)) / (i + 1) for i, c in enumerate(p))


def bd_rate(base, test):
    """base, test: lists of (metric, bytes). Percent, or None without overlap."""
    lo = max(min(m for m, _ in base), min(m for m, _ in test))
    hi = min(max(m for m, _ in base), max(m for m, _ in test))
    if hi <= lo:
        return None
    # The metric is scaled to [0, 1] over the shared range, for a well
    # conditioned fit.
    def fit(points):
        return cubic_fit([(m - lo) / (hi - lo) for m, _ in points], [math.log(b) for _, b in points])
    diff = integral(fit(test), 0, 1) - integral(fit(base), 0, 1)
    return (math.exp(diff) - 1) * 100


def main():
    baseline = sys.argv[1]
    rows = defaultdict(list)
    for line in sys.stdin:
        name, setting, quality, size, seconds, ssim, distance = line.split()
        rows[(setting, name)].append((float(ssim), -float(distance), int(size), float(seconds)))
    # jpegli's settings are JPEG's too.
    def family(setting):
        return "jpeg" if setting.startswith("jpeg") else setting.split("-")[0]
    settings = sorted({s for s, _ in rows if family(s) == family(baseline)},
                      key=lambda s: (s != baseline, s))
    names = sorted({n for _, n in rows})
    base_seconds = sum(r[3] for n in names for r in rows[(baseline, n)])
    base_bytes = sum(r[2] for n in names for r in rows[(baseline, n)])
    print("| Setting | BD-rate, SSIM | BD-rate, butteraugli | Bytes at the same quality | Encoding time |")
    print("|---|---|---|---|---|")
    for setting in settings:
        per_metric = []
        for k in (0, 1):
            values = [bd_rate([(r[k], r[2]) for r in rows[(baseline, n)]],
                              [(r[k], r[2]) for r in rows[(setting, n)]]) for n in names]
            values = [v for v in values if v is not None]
            per_metric.append(sum(values) / len(values) if values else float("nan"))
        size = sum(r[2] for n in names for r in rows[(setting, n)])
        seconds = sum(r[3] for n in names for r in rows[(setting, n)])
        print(f"| {setting} | {per_metric[0]:+.1f}% | {per_metric[1]:+.1f}% | "
              f"{size / base_bytes:.3f}× | {seconds / base_seconds:.2f}× |")


if __name__ == "__main__":
    main()
