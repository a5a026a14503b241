#!/usr/bin/env bash
# Makes the benchmark's inputs in bench/data/, once: Debian's mate-backgrounds
# wallpapers and what is made from them (PNG with alpha, smaller photos to
# enlarge, an animated GIF, many small files).
set -euo pipefail
cd "$(dirname "$0")/.."
data=bench/data
if [[ ! -d $data/photos ]]; then
  mkdir -p $data/pkg $data/photos
  (cd $data/pkg && apt-get download mate-backgrounds >/dev/null)
  dpkg-deb -x $data/pkg/mate-backgrounds_*.deb $data/pkg/root
  find $data/pkg/root -iname '*.jpg' -size +500k -exec cp {} $data/photos/ \;
fi
if [[ ! -d $data/png ]]; then
  # PNG photographs with alpha, made from the same pictures.
  mkdir -p $data/png.part
  for f in $(ls $data/photos/*.jpg | head -4); do
    convert "$f" -alpha set -channel A -evaluate set 80% "$data/png.part/$(basename "${f%.jpg}").png"
  done
  mv $data/png.part $data/png
fi
if [[ ! -d $data/png-named-jpg ]]; then
  # Tobelin keeps each file's extension, so it writes a JPEG when the name
  # says .jpg: the same PNG files under such names.
  mkdir -p $data/png-named-jpg.part
  for f in $data/png/*.png; do cp "$f" "$data/png-named-jpg.part/$(basename "${f%.png}").jpg"; done
  mv $data/png-named-jpg.part $data/png-named-jpg
fi
if [[ ! -d $data/reduced ]]; then
  # Photographs smaller than the target width, to be enlarged.
  mkdir -p $data/reduced.part
  for f in $(ls $data/photos/*.jpg | head -4); do
    convert "$f" -resize 960x -quality 95 "$data/reduced.part/$(basename "$f")"
  done
  mv $data/reduced.part $data/reduced
fi
if [[ ! -d $data/enlarge ]]; then
  # One photograph of 3840x2400, to be enlarged to a width of 16000.
  mkdir -p $data/enlarge.part
  convert $data/photos/Elephants_3840x2160.jpg -resize '3840x2400!' -quality 92 $data/enlarge.part/e3840.jpg
  mv $data/enlarge.part $data/enlarge
fi
# 54 frames of 800x500 from the photographs, each photo panned over six.
pan_frames() {
  mkdir -p "$1"
  local n=0
  for f in $data/photos/*.jpg; do
    for dx in 0 40 80 120 160 200; do
      n=$((n + 1))
      convert "$f" -resize 1000x625^ -gravity center -extent 1000x625 -gravity northwest \
        -crop "800x500+$dx+60" +repage "$1/$(printf %03d $n).png"
    done
  done
}
if [[ ! -d $data/anim ]]; then
  # An animated GIF of the panned frames, its layers optimised.
  pan_frames $data/anim.part/frames
  convert -delay 8 -loop 0 $data/anim.part/frames/*.png -layers optimize $data/anim.part/pan.gif
  rm -r $data/anim.part/frames
  mv $data/anim.part $data/anim
fi
if [[ ! -d $data/animw ]]; then
  # The same frames as an animated WebP, at quality 90.
  pan_frames $data/animw.part/frames
  img2webp -loop 0 -lossy -q 90 -d 80 $data/animw.part/frames/*.png -o $data/animw.part/pan.webp >/dev/null
  rm -r $data/animw.part/frames
  mv $data/animw.part $data/animw
fi
if [[ ! -d $data/many ]]; then
  # 10,000 files: 4,000 small photos, 1,000 of them cut in half, 5,000 texts.
  mkdir -p $data/many.part
  convert $data/photos/Blinds.jpg -resize 320x -quality 85 $data/many.part/seed.jpg
  half=$(( $(stat -c %s $data/many.part/seed.jpg) / 2 ))
  head -c $half $data/many.part/seed.jpg > $data/many.part/cut.jpg
  for i in $(seq 4000); do cp $data/many.part/seed.jpg $data/many.part/p$i.jpg; done
  for i in $(seq 1000); do cp $data/many.part/cut.jpg $data/many.part/c$i.jpg; done
  for i in $(seq 5000); do echo "note $i" > $data/many.part/n$i.txt; done
  rm $data/many.part/seed.jpg $data/many.part/cut.jpg
  mv $data/many.part $data/many
fi
if [[ ! -d $data/small ]]; then
  mkdir -p $data/small.part
  for i in $(seq 1000); do head -c 2000 /dev/urandom > $data/small.part/file$i.dat; done
  mv $data/small.part $data/small
fi

if [[ ! -d $data/mixed ]]; then
  # Ten photographs (the nine wallpapers and one smaller photo), and the
  # same with the animated GIF first in the list.
  mkdir -p $data/ten.part $data/mixed.part
  cp $data/photos/*.jpg $data/ten.part/
  cp "$(ls $data/reduced/*.jpg | head -1)" $data/ten.part/reduced.jpg
  cp $data/anim/pan.gif $data/mixed.part/0-pan.gif
  cp $data/ten.part/* $data/mixed.part/
  mv $data/ten.part $data/ten
  mv $data/mixed.part $data/mixed
fi
if [[ ! -d $data/mixed40 ]]; then
  # The GIF first, then forty photographs: the ten four times over.
  mkdir -p $data/mixed40.part
  cp $data/anim/pan.gif $data/mixed40.part/0-pan.gif
  for k in 1 2 3 4; do
    for f in $data/ten/*.jpg; do cp "$f" "$data/mixed40.part/$k-$(basename "$f")"; done
  done
  mv $data/mixed40.part $data/mixed40
fi
if [[ ! -d $data/formats ]]; then
  # One of every kind the program rewrites, each under a name of its own
  # (outputs of the same name replace each other): the photographs, PNGs
  # with alpha, the animated GIF and WebP, a cut-off JPEG, a 16-bit grey PNG
  # with alpha, a BMP and an LZW TIFF.
  mkdir -p $data/formats.part
  cp $data/photos/*.jpg $data/anim/pan.gif $data/formats.part/
  cp $data/animw/pan.webp $data/formats.part/pan-webp.webp
  for f in $data/png/*.png; do cp "$f" "$data/formats.part/alpha-$(basename "$f")"; done
  cp tests/fixtures/truncated.jpg tests/fixtures/grey16-alpha.png $data/formats.part/
  convert $data/photos/Dune.jpg -resize 1200x $data/formats.part/Dune-bmp.bmp
  convert $data/photos/Storm.jpg -resize 1600x -compress lzw $data/formats.part/Storm-tiff.tiff
  mv $data/formats.part $data/formats
fi
if [[ ! -d $data/photos1200 ]]; then
  # 1000 small photos: the 21 photographs (the nine above and the look
  # corpus's twelve) at a width of 1200, over and over in the same order,
  # each under a name of its own, so that the list mixes sizes as a
  # gallery's export does.
  bash bench/look_corpus.sh
  mkdir -p $data/photos1200.part/seeds
  seeds=()
  for f in $data/photos/*.jpg; do seeds+=("$f"); done
  for f in $data/look/photos/*.jpg; do seeds+=("$f"); done
  for i in "${!seeds[@]}"; do
    convert "${seeds[$i]}" -resize 1200x -quality 92 "$data/photos1200.part/seeds/$i.jpg"
  done
  for n in $(seq 0 999); do
    i=$((n % ${#seeds[@]}))
    cp "$data/photos1200.part/seeds/$i.jpg" \
      "$data/photos1200.part/$(printf %04d "$n")-$(basename "${seeds[$i]}")"
  done
  rm -r $data/photos1200.part/seeds
  mv $data/photos1200.part $data/photos1200
fi
if [[ ! -d $data/tiny ]]; then
  # 10,000 tiny files: pictures of 96x64 in the six formats, and as many
  # files that are not images, in turn.
  mkdir -p $data/tiny.part/seeds
  convert $data/photos/Dune.jpg -resize '96x64!' $data/tiny.part/seeds/t.png
  for ext in jpg png webp tiff gif bmp; do
    convert $data/tiny.part/seeds/t.png "$data/tiny.part/seeds/t.$ext"
  done
  exts=(jpg png webp tiff gif bmp)
  for n in $(seq 0 4999); do
    ext=${exts[$((n % 6))]}
    cp "$data/tiny.part/seeds/t.$ext" "$data/tiny.part/$(printf %05d "$((2 * n))")-picture.$ext"
    echo "note $n" > "$data/tiny.part/$(printf %05d "$((2 * n + 1))")-note.txt"
  done
  rm -r $data/tiny.part/seeds
  mv $data/tiny.part $data/tiny
fi
