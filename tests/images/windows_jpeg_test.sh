#!/usr/bin/env bash
# The Windows build writes its JPEGs with jpegli as the Linux build does:
# the same picture, kept at its size and at a width, gives the same bytes
# from bench_run.exe under Wine as from the Linux build's bench_run.
#   windows_jpeg_test.sh WINDOWS_BUILD_DIR LINUX_BENCH_RUN
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_build=$1
linux_run=$2
[[ -x $linux_run ]] || { echo "no Linux build's bench_run at $linux_run: build it first (scripts/test.sh does)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photograph-like picture from integers alone, as a PNG (decoded exactly
# everywhere) under a JPEG's name.
python3 - "$work/photo.jpg" <<'PY'
import math, struct, sys, zlib
w, h = 640, 400
seed = 12345
rows = []
for y in range(h):
    row = bytearray([0])
    for x in range(w):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed >> 16) % 24
        r = (x * 255 // w + noise) % 256
        g = (y * 255 // h + (x * y) // 97 % 40 + noise) % 256
        b = ((x ^ y) % 256 + noise) % 256
        row += bytes([r, g, b])
    rows.append(bytes(row))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

status=0
for width in "" 300; do
  for platform in linux windows; do
    rm -rf "$work/$platform" && mkdir "$work/$platform" && cp "$work/photo.jpg" "$work/$platform/"
    if [[ $platform == linux ]]; then
      "$linux_run" "$width" 85 keep "$work/linux/photo.jpg" >/dev/null
    else
      # Wine's drive Z: is the root of the Linux file system.
      bash "$here/../../scripts/windows/wine_run.sh" "$windows_build/bench_run.exe" "$width" 85 keep \
        "Z:$work/windows/photo.jpg" >/dev/null
    fi
  done
  linux_out=$(echo "$work"/linux/Processed_*/photo.jpg)
  windows_out=$(echo "$work"/windows/Processed_*/photo.jpg)
  # jpegli's output is progressive: libvips's encoder never writes that.
  if ! head -c 4096 "$linux_out" | od -An -tx1 -v | tr -d ' \n' | grep -q 'ffc2'; then
    echo "width ${width:-kept}: the Linux output is no progressive JPEG" >&2; status=1
  fi
  if cmp -s "$linux_out" "$windows_out"; then
    echo "width ${width:-kept}: the same $(stat -c %s "$linux_out") bytes"
  else
    echo "width ${width:-kept}: the Windows build's JPEG differs from the Linux build's" >&2; status=1
  fi
done
exit $status
