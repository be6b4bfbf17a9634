#!/bin/sh
# The editor's BMP reader and the library's, and our Allegro's reader of the desktop's
# XSETTINGS property, under libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# with the library itself built from source with the same instrumentation
# (build-fuzz/allegro/).
#   scripts/fuzz.sh replay        every seed, every kept input and every past crash, once
#   scripts/fuzz.sh run RUNS      coverage-guided fuzzing from the corpus: RUNS inputs from
#                                 seed 1, the same inputs however fast the machine is
# New inputs go to build-fuzz/found/, crashes to build-fuzz/crashes/ (the XSETTINGS
# target's to build-fuzz/xsettings-*/). To keep what a run found: build-fuzz/bmp_fuzz
# -merge=1 tests/fuzz/found build-fuzz/found; a crash, once mended, goes to
# tests/fuzz/crashes/ (or xsettings-crashes/) and a row of the unit table.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-fuzz"
prefix="$out/allegro"
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"

for p in clang clang++; do
   command -v $p >/dev/null || {
      echo "fuzz: $p is missing (scripts/setup.sh installs it)" >&2
      exit 1
   }
done

# Only the core is needed: images are read with no display, sound or input. The library
# packs colours with signed shifts into the sign bit (alpha 255 << 24); GCC and Clang
# define those as two's complement, so that one check is off for it.
CC=clang CFLAGS="$flags -fsanitize=fuzzer-no-link -fno-sanitize=shift-base" \
   "$top/scripts/build-allegro.sh" "$out" -DCMAKE_BUILD_TYPE=Debug -DWANT_X11=OFF \
   -DWANT_OSS=OFF -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DWANT_MODULES=OFF

target="$out/bmp_fuzz"
# shellcheck disable=SC2086
clang++ -std=c++17 $flags -fsanitize=fuzzer -I"$prefix/include" -I"$top/src" \
   -DDEBUGMODE "$top/tests/fuzz/bmp_fuzz.cpp" "$top/src/bmpfile.cpp" -o "$target" \
   "$prefix/lib/liballeg-debug.a" -lm -lpthread -ldl

# The XSETTINGS reader needs only the C library: its file of the patched source, alone.
xtarget="$out/xsettings_fuzz"
# shellcheck disable=SC2086
clang $flags -fsanitize=fuzzer-no-link -c "$out/allegro-src/src/x/xsettings.c" \
   -o "$out/xsettings.o"
# shellcheck disable=SC2086
clang++ -std=c++17 $flags -fsanitize=fuzzer -I"$out/allegro-src/src/x" \
   "$top/tests/fuzz/xsettings_fuzz.cpp" "$out/xsettings.o" -o "$xtarget"
xcorpus="$top/tests/fuzz/xsettings-corpus"     # tests/fuzz/make-xsettings-corpus.py
xcrashers="$top/tests/fuzz/xsettings-crashes"

corpus="$top/tests/fuzz/corpus"  # the seeds (tests/fuzz/make-corpus.sh)
tools="$top/tests/data/bmp"          # more seeds: files as image tools write them
found="$top/tests/fuzz/found"    # what fuzzing added to them, merged to a minimal set
crashers="$top/tests/fuzz/crashes" # each input that once crashed the target, kept
mkdir -p "$crashers"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
case "${1:-replay}" in
replay)
   echo "== replaying $(($(ls "$corpus" "$tools"/*.bmp "$found" | wc -l))) corpus files" \
      "and $(find "$crashers" -type f ! -name README.md | wc -l) past crashes"
   "$target" -runs=0 "$corpus" "$tools" "$found" "$crashers"
   "$xtarget" -runs=0 "$xcorpus" "$xcrashers"
   ;;
run)
   mkdir -p "$out/found" "$out/crashes"
   "$target" -seed=1 -runs="${2:-25000}" -max_len=65536 -timeout=10 \
      -artifact_prefix="$out/crashes/" "$out/found" "$corpus" "$tools" "$found"
   mkdir -p "$out/xsettings-found" "$out/xsettings-crashes"
   "$xtarget" -seed=1 -runs="${2:-25000}" -max_len=4096 -timeout=10 \
      -artifact_prefix="$out/xsettings-crashes/" "$out/xsettings-found" "$xcorpus"
   ;;
*)
   echo "usage: scripts/fuzz.sh replay | run RUNS" >&2
   exit 2
   ;;
esac
