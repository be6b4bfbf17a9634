#!/bin/sh
# What a program's sound does to a desktop's sound server, measured headless: a private
# PipeWire session (its own runtime folder and session bus, WirePlumber, one null sink)
# and a private Xvfb; the program started in it, then the state of its stream and of the
# sink 2 s and 9 s after, and PipeWire's CPU and wake-ups between 4 and 9 s. Figures go to
# docs/measurements.md.
#   scripts/sound-session.sh PROGRAM [ARGUMENT...]
#   scripts/sound-session.sh build/tilemap-editor
# Run from the folder the program is normally started from (the editor's: the sources).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ARGUMENT...]" >&2; exit 2; }
for p in pipewire wireplumber pw-cli pw-dump Xvfb python3; do
   command -v $p >/dev/null || { echo "$p is missing (pipewire-bin, wireplumber, xvfb)" >&2; exit 1; }
done
dir=$(mktemp -d /tmp/tilemap-sound-session-XXXXXX)
pids=""
trap 'kill $pids 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR="$dir" HOME="$dir" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$dir/dbus.log" 2>&1 &
pids="$pids $!"
Xvfb -displayfd 3 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
pids="$pids $!"
until [ -S "$dir/bus" ] && [ -s "$dir/display" ]; do sleep 0.1; done
pipewire >"$dir/pipewire.log" 2>&1 &
pw=$!
pids="$pids $pw"
until [ -S "$dir/pipewire-0" ]; do sleep 0.1; done
wireplumber >"$dir/wireplumber.log" 2>&1 &
pids="$pids $!"
pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=null-sink
   media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' >/dev/null
sleep 1

states() {
   pw-dump | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    if o.get("type") == "PipeWire:Interface:Node":
        props = o["info"].get("props", {})
        if props.get("media.class") in ("Audio/Sink", "Stream/Output/Audio"):
            print("  ", props.get("node.description") or props.get("node.name"), ":", o["info"]["state"])'
}
ticks() { awk '{ print $14 + $15 }' "/proc/$pw/stat"; }
wakeups() { cat /proc/"$pw"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }

DISPLAY=":$(cat "$dir/display")" "$@" >"$dir/program.log" 2>&1 &
pids="$pids $!"
sleep 2
echo "2 s after the start:"
states
sleep 2
t0=$(ticks) w0=$(wakeups)
sleep 5
t1=$(ticks) w1=$(wakeups)
echo "9 s after the start:"
states
hz=$(getconf CLK_TCK)
echo "PipeWire from 4 to 9 s: $(echo "$t0 $t1 $hz" | awk '{ printf "%.1f", ($2 - $1) * 100 / $3 / 5 }') % of a core," \
   "$(((w1 - w0) / 5)) wake-ups a second"
