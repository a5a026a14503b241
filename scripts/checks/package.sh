#!/usr/bin/env bash
# Builds the Debian package, installs it with apt, starts /usr/bin/tobelin
# under Xvfb and closes it, then removes the package again. For CI's clean
# machine; needs the test build (scripts/test.sh) for its window closer.
set -euo pipefail
cd "$(dirname "$0")/../.."
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
bash scripts/package.sh
deb=$(ls build-package/tobelin_*.deb)
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "./$deb"
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q tobelin >/dev/null' EXIT
test -f /usr/share/applications/org.tobelin.tobelin.desktop
# libvips ships inside the package and is the one the image library loads,
# never Debian's (which may be installed for the benchmark's vipsthumbnail).
depends=$(dpkg-query -W -f='${Depends}' tobelin)
echo "Depends: $depends"
if grep -Eq 'libvips|imagemagick|libmagick|libglib|libicu' <<<"$depends"; then
  echo "the package depends on a system libvips, ImageMagick, glib or ICU" >&2; exit 1
fi
# ICU is linked in: no version of it is needed where the package goes.
if ldd /usr/bin/tobelin | grep -q libicu; then
  echo "the program loads a system ICU" >&2; exit 1
fi
# The newest glibc and libstdc++ interfaces that the package's programs use.
for file in /usr/bin/tobelin $(dpkg -L tobelin | grep '\.so'); do
  [[ -f $file ]] && objdump -T "$file"
done | grep -oE '(GLIBC|GLIBCXX)_[0-9.]+' | sort -uV | awk -F_ '{ newest[$1] = $0 } END { print "needs at most", newest["GLIBC"], newest["GLIBCXX"] }'
images=$(dpkg -L tobelin | grep '/libtobelin_images\.so$')
libraries=$(ldd "$images")
echo "$libraries"
grep -q "libvips-cpp\.so\.8\.18\.[0-9]* => $(dirname "$images")/libvips-cpp" <<<"$libraries"
if grep -Eq 'libvips\.so|libvips-cpp\.so\.42|libglib|libMagick' <<<"$libraries"; then
  echo "the image library loads a system libvips, glib or ImageMagick" >&2; exit 1
fi
# The licences: the notices name every shared library in the package and
# none that it lacks; the copyright file is machine-readable and names the
# libvips that ships.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"; DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q tobelin >/dev/null' EXIT
dpkg-deb -x "$deb" "$unpacked"
docs=$unpacked/usr/share/doc/tobelin
bash scripts/packaging/check_notices.sh "$docs/THIRD-PARTY-NOTICES.txt" "$unpacked"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$docs/copyright"
vips_files=$(sed -n 's/^Files: \(.*libvips-cpp.*\)/\1/p' "$docs/copyright")
[[ -n $vips_files && -f $unpacked/$vips_files ]] || {
  echo "the copyright file does not name the shipped libvips: $vips_files" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/bin/tobelin & program=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^Tobelin$" >/dev/null && break
    sleep 0.1
  done
  xdotool search --onlyvisible --name "^Tobelin$" >/dev/null
  build/tests/close_window Tobelin
  wait $program'
echo "installed package: started and closed"
