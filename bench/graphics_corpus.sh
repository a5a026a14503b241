#!/usr/bin/env bash
# Makes the graphics corpus of bench/webp_look.sh in bench/data/graphics/,
# once: screenshots and diagrams, the other half of what goes on the web.
#   stills/      the PNG figures of Debian's gnome-user-docs (English), its
#                SVG figures of 4 KB or more (not the classic-session twins)
#                rendered by librsvg at twice their size, as for a display
#                of 192 dpi, and this project's own screenshots in docs/
#   animations/  GIFs of screen content made here: text typed into a
#                window's field, the pointer moving over the window, and a
#                page of text scrolling
set -euo pipefail
cd "$(dirname "$0")/.."
graphics=bench/data/graphics
[[ -f $graphics/complete ]] && exit 0
rm -rf $graphics && mkdir -p $graphics/pkg $graphics/stills $graphics/animations
(cd $graphics/pkg && apt-get download gnome-user-docs >/dev/null)
dpkg-deb -x $graphics/pkg/gnome-user-docs_*.deb $graphics/pkg/root
help=$graphics/pkg/root/usr/share/help/C
find $help -name '*.png' | sort | while read -r f; do cp "$f" "$graphics/stills/help-$(basename "$f")"; done
find $help -name '*.svg' -size +4k ! -name 'classic-*' | sort | while read -r f; do
  rsvg-convert --zoom 2 "$f" -o "$graphics/stills/svg-$(basename "$f" .svg).png"
done
for f in docs/*.png; do cp "$f" "$graphics/stills/docs-$(basename "$f")"; done

frames=$graphics/pkg/frames
font=DejaVu-Sans
# Text typed into a field, a few letters a frame.
mkdir -p $frames/typing
text="Processed photos of the summer trip, 2024"
for i in $(seq 0 2 ${#text}); do
  convert -size 520x120 xc:'#f0f0f0' -fill white -stroke '#7a7a7a' -draw 'rectangle 20,40 500,80' \
    -stroke none -fill black -font $font -pointsize 11 -annotate +20+28 'Base name' \
    -pointsize 14 -annotate +28+66 "${text:0:$i}" $frames/typing/$(printf %03d "$i").png
done
convert -delay 8 -loop 0 $frames/typing/*.png +dither -layers optimize $graphics/animations/typing.gif
# The pointer over the window's screenshot.
mkdir -p $frames/pointer
for i in $(seq 0 19); do
  x=$((40 + i * 20)) y=$((60 + i * 12))
  convert docs/window.png -fill white -stroke black \
    -draw "polygon $x,$y $((x)),$((y + 18)) $((x + 5)),$((y + 14)) $((x + 12)),$((y + 13))" \
    $frames/pointer/$(printf %03d "$i").png
done
convert -delay 5 -loop 0 $frames/pointer/*.png +dither -layers optimize $graphics/animations/pointer.gif
# A page of text scrolling by.
mkdir -p $frames/scroll
draw=()
line=0
while IFS= read -r text && ((line < 60)); do
  line=$((line + 1))
  draw+=(-annotate "+12+$((line * 18))" "$text")
done < <(sed -n 1,200p docs/architecture.md | grep -v '^$' | cut -c1-80)
convert -size 600x1100 xc:white -font $font -pointsize 12 -fill '#202020' "${draw[@]}" $frames/page.png
for i in $(seq 0 23); do
  convert $frames/page.png -crop 600x300+0+$((i * 16)) +repage -background white -extent 600x300 \
    $frames/scroll/$(printf %03d "$i").png
done
convert -delay 6 -loop 0 $frames/scroll/*.png +dither -layers optimize $graphics/animations/scroll.gif
rm -rf $graphics/pkg
touch $graphics/complete
