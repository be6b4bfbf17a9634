#!/bin/sh
# Debian's own allegro4.4 with our patches: Debian 12's source package (as
# scripts/fetch-allegro.sh fetches it), our series appended to its debian/patches, pushed
# with quilt (no fuzz, no offset) and built with dpkg-buildpackage in a fresh chroot of each
# RELEASE given (bookworm, trixie, ...). In each: lintian on the rebuilt source package
# (no error or warning about the patches), Debian's examples that open a window started
# and ended on a key under Xvfb, and the editor built against the rebuilt shared library
# (TILEMAP_SYSTEM_ALLEGRO), through its window and program tests. Needs root. The
# packages are left in OUT (default: build-debian-allegro/ in this tree), a folder per release;
# KEEP_CHROOT=1 keeps each chroot.
#   scripts/debian-allegro.sh bookworm trixie
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || {
   echo "usage: debian-allegro.sh RELEASE... (e.g. bookworm trixie)" >&2
   exit 2
}
[ "$(id -u)" -eq 0 ] || {
   echo "debian-allegro: needs root (mmdebstrap, chroot, mounts)" >&2
   exit 1
}
out=${OUT:-$top/build-debian-allegro}
ours=2:4.4.3.1-3+tilemap1 # Debian 12's version, then ours
# Debian's examples that open a window and end on Esc, run from their folder, where their
# images are.
examples="exhello expal exflame exdbuf exquat"
sources=$("$top/scripts/fetch-allegro.sh")
mirror=$("$top/scripts/debian-mirror.sh")
mkdir -p "$out"

root=""
chroot_name=debian-allegro
. "$top/scripts/chroot-mounts.sh"
cleanup() {
   [ -z "$root" ] || chroot_remove "$root"
   root=""
}
# shellcheck disable=SC2154 # status is set in the trap itself
trap 'status=$?; cleanup; exit $status' EXIT
trap 'exit 130' INT TERM

# Runs a script in the chroot, as root with a plain environment, in /build.
in_chroot() {
   env -i HOME=/root TERM=dumb LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive chroot "$root" sh -euc "cd /build; $1"
}

for release; do
   echo "== Debian's allegro4.4 with our patches, in a fresh Debian $release"
   start=$(date +%s)
   root=$(mktemp -d "${TMPDIR:-/var/tmp}/allegro-$release-XXXXXX")
   mmdebstrap --quiet --variant=buildd --include=quilt,lintian,xvfb,x11-utils,xdotool,git \
      "$release" "$root" "$mirror"
   cp /etc/resolv.conf "$root/etc/resolv.conf"
   chroot_mount "$root"

   # Debian's source tree, our series after Debian's, and a changelog entry of ours.
   src="$root/build/allegro4.4-4.4.3.1"
   mkdir -p "$src"
   for f in $sources; do cp "$f" "$root/build/"; done
   tar xzf "$(echo "$sources" | sed -n 1p)" -C "$src" --strip-components=1
   tar xJf "$(echo "$sources" | sed -n 2p)" -C "$src"
   patches="$top/third_party/allegro/patches"
   grep -v '^#' "$patches/series" | while read -r p; do
      [ -n "$p" ] && cp "$patches/$p" "$src/debian/patches/" && echo "$p" >>"$src/debian/patches/series"
   done
   {
      echo "allegro4.4 ($ours) $release; urgency=medium"
      echo
      echo "  * Fixes for today's desktops, one a patch: see each one's header."
      echo
      echo " -- tilemap-editor developers <tilemap-editor@example.org>  $(date -R)"
      echo
      cat "$src/debian/changelog"
   } >"$src/debian/changelog.new"
   mv "$src/debian/changelog.new" "$src/debian/changelog"

   echo "   quilt push -a, no fuzz"
   in_chroot 'cd allegro4.4-4.4.3.1 && QUILT_PATCHES=debian/patches quilt push -a --fuzz=0 >../quilt.log 2>&1' || {
      tail -20 "$root/build/quilt.log"
      exit 1
   }
   if grep -E 'offset|fuzz' "$root/build/quilt.log"; then
      echo "debian-allegro: a patch applies only with an offset or fuzz" >&2
      exit 1
   fi
   in_chroot 'cd allegro4.4-4.4.3.1 && QUILT_PATCHES=debian/patches quilt pop -a -q >/dev/null && rm -rf .pc'
   echo "   $(grep -c '^Applying patch' "$root/build/quilt.log") patches applied"

   echo "   build dependencies, then dpkg-buildpackage"
   in_chroot 'apt-get update -qq && apt-get build-dep -y -qq ./allegro4.4-4.4.3.1 >/dev/null'
   in_chroot 'dpkg-source -b allegro4.4-4.4.3.1 >source.log 2>&1' || {
      tail -20 "$root/build/source.log"
      exit 1
   }
   in_chroot 'cd allegro4.4-4.4.3.1 && dpkg-buildpackage -us -uc -b >../build.log 2>&1' || {
      tail -30 "$root/build/build.log"
      exit 1
   }
   echo "   built in $(($(date +%s) - start)) s"

   # lintian: any error or warning about the patches or their headers fails.
   in_chroot "lintian --pedantic -I allegro4.4_${ours#2:}.dsc >lintian.log 2>&1 || true"
   grep -E '^[EW]: ' "$root/build/lintian.log" | sed 's/^/   lintian: /' || true
   echo "   lintian: $(grep -cE '^[IPX]: ' "$root/build/lintian.log") notes of other levels"
   if grep -E '^[EW]: .*(patch|dep3|quilt)' "$root/build/lintian.log" >/dev/null; then
      echo "debian-allegro: lintian finds fault with the patches" >&2
      exit 1
   fi

   # Our packages, all of them (each -dev needs its add-ons' libraries at our version), in
   # place of the release's own.
   install_ours='apt-get install -y -qq --allow-downgrades \
      $(ls /build/*.deb | grep -v -- -dbgsym_) >/dev/null'
   in_chroot "$install_ours"

   echo "   Debian's examples under Xvfb, each ended with Esc"
   in_chroot "Xvfb :7 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
      export DISPLAY=:7
      i=0; until xdpyinfo >/dev/null 2>&1 || [ \$i -ge 900 ]; do sleep 0.1; i=\$((i+1)); done
      cd allegro4.4-4.4.3.1/examples
      for e in $examples; do
         ../build/examples/\$e >/build/\$e.log 2>&1 &
         pid=\$!
         i=0
         until w=\$(xdotool search --name '^'\$e'\$' 2>/dev/null | head -1) && [ -n \"\$w\" ] ||
            [ \$i -ge 900 ]; do sleep 0.1; i=\$((i+1)); done
         [ -n \"\$w\" ] || { echo \"      \$e: no window in 90 s\"; cat /build/\$e.log; exit 1; }
         sleep 0.5 # its first frame drawn, its keyboard taken
         i=0
         while kill -0 \$pid 2>/dev/null && [ \$i -lt 300 ]; do
            xdotool mousemove --window \$w 10 10 key Escape 2>/dev/null || true
            sleep 0.1; i=\$((i+1))
         done
         if kill -0 \$pid 2>/dev/null; then
            kill \$pid; echo \"      \$e: still running 30 s after Esc\"; exit 1
         fi
         wait \$pid && echo \"      \$e: opened its window, ended on Esc, status 0\" ||
            { echo \"      \$e: ended with status \$?\"; cat /build/\$e.log; exit 1; }
      done"

   echo "   the editor against it: its window and program tests"
   git clone -q --no-local "$top" "$root/build/tilemap-editor"
   git -C "$root/build/tilemap-editor" checkout -q "$(git -C "$top" rev-parse HEAD)"
   in_chroot 'cd tilemap-editor && scripts/setup.sh --tests >/dev/null &&
      '"$install_ours"' &&
      cmake -S . -B build-debian-allegro -DTILEMAP_SYSTEM_ALLEGRO=ON -DTILEMAP_TESTS=ON \
         >/dev/null &&
      cmake --build build-debian-allegro -j"$(nproc)" >/dev/null &&
      ldd build-debian-allegro/tilemap-editor | grep liballeg &&
      cd build-debian-allegro && ctest -j4 -L "window|program" --output-on-failure >../../ctest.log 2>&1' || {
      grep -E 'tests passed|FAILED|Failed|\*\*\*' "$root/build/ctest.log" | tail -30
      exit 1
   }
   grep -E 'tests passed' "$root/build/ctest.log" | sed 's/^/   /'

   mkdir -p "$out/$release"
   cp "$root"/build/*.deb "$root"/build/*.dsc "$root"/build/*.debian.tar.xz "$root"/build/*.log \
      "$out/$release/"
   echo "== Debian $release: built, checked and tested in $(($(date +%s) - start)) s;" \
      "the packages are in $out/$release"
   cleanup
done
