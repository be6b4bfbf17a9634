#!/bin/sh
# Unpacks the release's PulseAudio server into OUT (once; again when the release's
# version changes), for the sound tests under PulseAudio, without installing it:
# installed, its ALSA configuration makes PulseAudio every program's ALSA default, and
# beside a desktop's PipeWire its user service would start with the next login. Its
# libraries are installed as packages by scripts/setup.sh, which names them with
# --libraries.
#   unpack-pulseaudio.sh OUT
#   unpack-pulseaudio.sh --libraries
set -eu
if [ "${1:-}" = --libraries ]; then
   # What the server needs, less what only an installed server does (its user, its
   # init script) and the two packages setup.sh asks for by name.
   apt-cache depends pulseaudio 2>/dev/null | awk '$1 == "Depends:" && $2 !~ /^</ { print $2 }' |
      grep -v -x -e adduser -e lsb-base -e pulseaudio-utils -e libasound2-plugins || true
   exit 0
fi
out=${1:?usage: unpack-pulseaudio.sh OUT | --libraries}
version=$(apt-cache policy pulseaudio | sed -n 's/^ *Candidate: //p')
[ -n "$version" ] && [ "$version" != "(none)" ] || {
   echo "unpack-pulseaudio: this release's archive has no pulseaudio" >&2
   exit 1
}
[ "$(cat "$out/version" 2>/dev/null)" != "$version" ] || exit 0
dl=$(mktemp -d)
trap 'rm -rf "$dl"' EXIT
(cd "$dl" && apt-get -o APT::Sandbox::User=root -qq download "pulseaudio=$version")
rm -rf "$out"
mkdir -p "$out"
dpkg-deb -x "$dl"/pulseaudio_*.deb "$out"
echo "$version" >"$out/version"
