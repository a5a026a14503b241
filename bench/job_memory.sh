#!/usr/bin/env bash
# What one image job holds at its peak, per format and path, against what
# the job reserved from the memory budget: each job runs alone in a process
# of its own (tests/job_memory), which reports its peak resident size.
#   bash bench/job_memory.sh [BUILD] [DIR]
# Makes its pictures (about 100 MP, and the damaged TIFFs and BMP of a few
# bytes that declare hundreds of megapixels) in DIR once; about 20 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${2:-/tmp/tobelin-job-memory}
mkdir -p "$dir"
cd "$dir"
unset VIPS_PROGRESS

made() { [[ -s "$1" ]]; }
# Noise: the worst case for every encoder's output.
made base.v || { vips gaussnoise n.v 12500 8000 --mean 128 --sigma 50 && vips cast n.v n8.v uchar &&
  vips bandjoin "n8.v n8.v n8.v" b.v && vips copy b.v base.v --interpretation srgb && rm n.v n8.v b.v; }
made baseline.jpg || vips jpegsave base.v baseline.jpg --Q 90
made progressive.jpg || vips jpegsave base.v progressive.jpg --Q 90 --interlace
made plain.png || vips pngsave base.v plain.png --compression 1
made interlaced.png || vips pngsave base.v interlaced.png --compression 1 --interlace
made photo.webp || vips webpsave base.v photo.webp --effort 0 --Q 80
made strips.tiff || vips tiffsave base.v strips.tiff
made lzw.tiff || vips tiffsave base.v lzw.tiff --compression lzw
made deflate.tiff || vips tiffsave base.v deflate.tiff --compression deflate
made tiles.tiff || vips tiffsave base.v tiles.tiff --tile --compression lzw
made photo.gif || vips gifsave base.v photo.gif --effort 1
made plain.bmp || convert baseline.jpg -type truecolor bmp3:plain.bmp
# Damaged: the header declares far more than the file holds.
# LZW strips of 128 rows, the directory first, as libtiff reads it before
# the strips; cut after 175 KB.
made cut.tiff || { vips black b.v 16383 128 --bands 3 && vips tiffsave b.v strip.tiff --compression lzw &&
  rm b.v && python3 - <<'PY'
import struct
small = open("strip.tiff", "rb").read()
at = struct.unpack("<I", small[4:8])[0]
tags = {}
for i in range(struct.unpack("<H", small[at:at + 2])[0]):
    tag, _, _, value = struct.unpack("<HHII", small[at + 2 + 12 * i:at + 14 + 12 * i])
    tags[tag] = value
strip = small[tags[273]:tags[273] + tags[279]]
width = height = 16383
strips = (height + 127) // 128
bits_at = 8 + 2 + 12 * 10 + 4
offsets_at = bits_at + 6
counts_at = offsets_at + 4 * strips
data_at = counts_at + 4 * strips
entry = lambda tag, kind, count, value: struct.pack("<HHII", tag, kind, count, value)
directory = (struct.pack("<H", 10) + entry(256, 4, 1, width) + entry(257, 4, 1, height) +
             entry(258, 3, 3, bits_at) + entry(259, 3, 1, 5) + entry(262, 3, 1, 2) +
             entry(273, 4, strips, offsets_at) + entry(277, 3, 1, 3) + entry(278, 4, 1, 128) +
             entry(279, 4, strips, counts_at) + entry(284, 3, 1, 1) + struct.pack("<I", 0))
head = (b"II*\0" + struct.pack("<I", 8) + directory + struct.pack("<HHH", 8, 8, 8) +
        b"".join(struct.pack("<I", data_at + i * len(strip)) for i in range(strips)) +
        struct.pack("<I", len(strip)) * strips)
open("cut.tiff", "wb").write((head + strip * strips)[:179200])
PY
  rm strip.tiff; }
made large.tiff || { vips black b.v 17000 17000 --bands 3 && vips tiffsave b.v large.tiff --compression lzw && rm b.v; }
made rle.bmp || python3 - <<'PY'
import struct
width, height, palette = 16000, 8000, b"".join(bytes((i, i, i, 0)) for i in range(256))
data = b"\x00\x01"  # the end of the picture, at once
offset = 14 + 40 + len(palette)
header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 256, 0)
open("rle.bmp", "wb").write(header + info + palette + data)
PY

mib() { echo $(( $1 / 1048576 )); }
printf '| File | Size | Job | Reserved (MiB) | Peak RSS (MiB) | Peak − reserved (MiB) | Output (MiB) |\n|---|---|---|---|---|---|---|\n'
for file in baseline.jpg progressive.jpg plain.png interlaced.png photo.webp strips.tiff lzw.tiff deflate.tiff tiles.tiff cut.tiff large.tiff photo.gif plain.bmp rle.bmp; do
  size=$(vipsheader -f width "$file" 2>/dev/null)x$(vipsheader -f height "$file" 2>/dev/null) || size="?"
  ext=.${file##*.}
  width=$(vipsheader -f width "$file" 2>/dev/null || echo 16000)
  for job in "kept:$ext:-" "reduced:$ext:2000" "enlarged:$ext:$((width * 6 / 5))" "to WebP:.webp:-"; do
    IFS=: read -r name out target <<<"$job"
    if line=$("$build/tests/job_memory" "$file" "$out" "$target" 2>&1); then
      eval "${line// /;}"
      printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$file" "$size" "$name" "$(mib "$estimate")" \
        "$(mib "$peak")" "$(( (peak - estimate) / 1048576 ))" "$(mib "$output")"
    else
      printf '| %s | %s | %s | refused: %s | | | |\n' "$file" "$size" "$name" "$(echo "$line" | head -1)"
    fi
  done
done
