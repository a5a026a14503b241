#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan)
# into build-fuzz/ and runs each for SECONDS (default 60):
#   bash scripts/sanitizers/fuzz.sh [SECONDS]
# Inputs that crash are written to build-fuzz/findings/; keep the ones worth
# keeping in tests/fixtures/ so the ordinary tests run them.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
bash scripts/setup.sh --fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBELIN_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_rewrite fuzz_names fuzz_bmp fuzz_iptc fuzz_join
cd build-fuzz
mkdir -p findings corpus/rewrite corpus/names corpus/bmp corpus/iptc corpus/join
# Seeds: the test fixtures, and small images of each format made by libvips.
cp ../tests/fixtures/* corpus/rewrite/ 2>/dev/null || true
for suffix in jpg png webp tiff gif; do
  [[ -f corpus/rewrite/seed-$suffix ]] && continue
  vips black /tmp/tobelin-seed.v 24 16 --bands 3
  vips copy /tmp/tobelin-seed.v "/tmp/tobelin-seed.$suffix"
  { printf '\x01\x08'; cat "/tmp/tobelin-seed.$suffix"; } > "corpus/rewrite/seed-$suffix"
done
# BMP in the variants that ImageMagick writes: the OS/2 header, palettes,
# RLE8, bit fields, alpha. For the rewrite, named .bmp (first byte 3) and
# scaled to a width of 32.
bmp_variants=("-alpha off BMP2:" "-colors 200 -type Palette -compress None BMP2:" "-alpha off BMP3:"
  "-colors 16 -type Palette -compress None BMP3:" "-monochrome BMP3:" "-colors 200 -type Palette -compress RLE BMP3:"
  "BMP:" "-alpha off -define bmp:subtype=RGB565 BMP:" "-define bmp:subtype=ARGB1555 BMP:")
for i in "${!bmp_variants[@]}"; do
  [[ -f corpus/bmp/seed-$i ]] && continue
  convert -size 11x7 -seed 3 plasma: \( -size 11x7 gradient: \) -alpha off -compose copy_opacity -composite \
    ${bmp_variants[$i]}corpus/bmp/seed-$i
  { printf '\x03\x08'; cat "corpus/bmp/seed-$i"; } > "corpus/rewrite/seed-bmp-$i"
done
printf '{/p/a b.jpg} /p/c.png\r\n/p/{d}.gif {x' > corpus/names/seed
# IPTC: Photoshop's resources holding a by-line and a caption.
printf 'Photoshop 3.0\0008BIM\004\004\0\0\0\0\0\025\034\002P\0\004Aiko\034\002x\0\007Caption' > corpus/iptc/seed
# Joins: two pieces of a two-frame animation, GIF (first byte 0) and WebP (1).
for format in gif webp; do
  [[ -f corpus/join/seed-$format ]] && continue
  convert -size 16x12 xc:red xc:blue -loop 0 "/tmp/tobelin-piece.$format"
  python3 -c 'import sys; p = open(sys.argv[1], "rb").read(); n = len(p).to_bytes(2, "little")
sys.stdout.buffer.write(bytes([int(sys.argv[2])]) + n + p + n + p)' "/tmp/tobelin-piece.$format" \
    "$([[ $format == gif ]] && echo 0 || echo 1)" > corpus/join/seed-$format
done
export LD_LIBRARY_PATH="$PWD" ASAN_OPTIONS="detect_leaks=0"
for target in rewrite names bmp iptc join; do
  ./tests/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
    -artifact_prefix=findings/ corpus/$target
done
