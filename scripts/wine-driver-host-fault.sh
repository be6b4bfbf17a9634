#!/bin/sh
# Shows Wine's driver host (winedevice.exe) fault at start-up without the editor: a fresh
# Wine prefix, started cold with Wine's own cmd.exe, while scripts/wine_driver_host_race.py
# holds the driver host's service thread as a busy scheduler may. Prints Wine's notice,
# the debugger's report (the fault, the backtrace, the faulting process) and says whether
# the fault came. Needs root (it writes into the driver host's memory) and Wine.
#   scripts/wine-driver-host-fault.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || {
   echo "wine-driver-host-fault.sh: run as root: it writes into Wine's process memory" >&2
   exit 2
}
server=$(command -v wineserver || ls /usr/lib/x86_64-linux-gnu/wine/wineserver \
   /usr/lib/wine/wineserver 2>/dev/null | head -n 1)
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" "$server" -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINESERVER="$server" WINEDEBUG=-all \
   WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

echo "== a fresh Wine prefix ($(wine --version))"
wineboot --init >"$work/wineboot.log" 2>&1
# Every crash report to one file: Wine's service processes have no output of their own.
crashes=$(printf 'Z:%s' "$work/crashes.txt" | tr / '\\')
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
   /t REG_SZ /f \
   /d "C:\\windows\\system32\\cmd.exe /c C:\\windows\\system32\\winedbg.exe --auto %ld %ld >>\"$crashes\" 2>&1" \
   >>"$work/wineboot.log" 2>&1
"$server" -w

echo "== Wine started cold with its own cmd.exe, the driver hosts' service threads held"
python3 "$top/scripts/wine_driver_host_race.py" 3 120 "$WINEPREFIX" >"$work/race.log" 2>&1 &
race=$!
until grep -q watching "$work/race.log" 2>/dev/null; do sleep 0.1; done
wine cmd /c "ping -n 3 127.0.0.1 >nul" >"$work/wine.log" 2>&1 || true
"$server" -w
kill "$race" && wait "$race" || true
cat "$work/race.log"
echo "== Wine's notice"
grep -a Unhandled "$work/wine.log" || echo "(none)"
echo "== the debugger's report"
if [ -s "$work/crashes.txt" ]; then
   tr -d '\r' <"$work/crashes.txt" | sed -n '/^Unhandled/p; /^Backtrace:/,/^Modules:/p;
      / (D) /,/^[0-9a-f]\{8\} /p'
fi
if grep -a -q 'IoCreateDevice' "$work/crashes.txt" 2>/dev/null &&
   grep -a -q '(D) .*winedevice\.exe' "$work/crashes.txt"; then
   echo "== the fault came: winedevice.exe, in ntoskrnl's IoCreateDevice"
else
   echo "== no fault in winedevice.exe: this Wine's driver host did not lose the race"
   exit 1
fi
