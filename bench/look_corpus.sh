#!/usr/bin/env bash
# Makes the corpus of bench/bytes_and_look.sh in bench/data/look/, once:
# camera photographs that still carry their EXIF blocks (maker notes,
# previews, serial numbers, a GPS position), from the wallpapers of
# Debian's plasma-workspace-wallpapers and mate-backgrounds, and those
# packages' PNG wallpapers, some of them transparent.
set -euo pipefail
cd "$(dirname "$0")/.."
look=bench/data/look
[[ -f $look/complete ]] && exit 0
rm -rf $look && mkdir -p $look/pkg $look/photos $look/pngs
(cd $look/pkg && apt-get download plasma-workspace-wallpapers mate-backgrounds >/dev/null)
for deb in $look/pkg/*.deb; do dpkg-deb -x "$deb" $look/pkg/root; done
root=$look/pkg/root/usr/share
for name in FallenLeaf Path DarkestHour Kite ColorfulCups OneStandsOut ColdRipple BytheWater; do
  cp "$root/wallpapers/$name/contents/images/2560x1600.jpg" "$look/photos/$name.jpg"
done
for name in Dune Wood Storm Blinds; do
  cp "$root/backgrounds/mate/nature/$name.jpg" "$look/photos/$name.jpg"
done
# Every PNG wallpaper of 100 KB or more, named by its wallpaper where the
# file is named by its size (Name/contents/images/WxH.png).
find $root -iname '*.png' -size +100k | sort | while read -r f; do
  name=$(basename "$f" .png)
  case $f in
    */contents/screenshot.png) name="$(basename "$(dirname "$(dirname "$f")")")-screenshot" ;;
    */contents/*/*.png) name="$(basename "$(dirname "$(dirname "$(dirname "$f")")")")-$(basename "$(dirname "$f")")-$name" ;;
  esac
  cp "$f" "$look/pngs/$name.png"
done
rm -rf $look/pkg
touch $look/complete
