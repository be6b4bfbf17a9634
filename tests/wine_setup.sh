#!/bin/sh
# Unpacks the Windows ZIP into DIR/tilemap-editor and makes a fresh Wine prefix in
# DIR/prefix, once per test run.
set -eu
zip=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
(cd "$dir" && cmake -E tar xf "$zip")
mv "$dir"/tilemap-editor-*-win64 "$dir/tilemap-editor"
# No display: nothing is shown while the prefix is made. Mono and Gecko are not wanted
# (they would be downloaded).
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY wineboot --init >"$dir/wineboot.log" 2>&1
wineserver -w
test -f "$dir/prefix/system.reg"
