#!/bin/sh
# Unpacks the Windows ZIP into DIR/tilemap-editor and makes a fresh Wine prefix in
# DIR/prefix, once per test run. WINESERVER: the server's path, which Wine also follows.
# Wine's debugger writes a report of every crash, of any Wine process, to DIR/crashes.txt.
#   make_prefix.sh ZIP DIR WINESERVER
set -eu
zip=$1 dir=$2
export WINESERVER="$3"
# The server of an earlier run's prefix may still be alive, writing its registry files
# into the folder removed here: it is ended first.
if [ -d "$dir/prefix" ]; then
   WINEPREFIX="$dir/prefix" "$WINESERVER" -k 2>/dev/null || true
   WINEPREFIX="$dir/prefix" "$WINESERVER" -w
fi
rm -rf "$dir"
mkdir -p "$dir"
(cd "$dir" && cmake -E tar xf "$zip")
mv "$dir"/tilemap-editor-*-win64 "$dir/tilemap-editor"
# No display: nothing is shown while the prefix is made. Mono and Gecko are not wanted
# (they would be downloaded).
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY wineboot --init >"$dir/wineboot.log" 2>&1
"$WINESERVER" -w
test -f "$dir/prefix/system.reg"
# When a test turns on Wine's relay trace (WINEDEBUG=+relay), it traces only the calls
# that show how the program asks for its timer resolution and how its clock waits.
env -u DISPLAY wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f \
   /d 'timeBeginPeriod;timeEndPeriod;WaitForSingleObject' >>"$dir/wineboot.log" 2>&1
"$WINESERVER" -w
# A crashing process's report goes to its own output, and Wine's service processes
# (winedevice.exe, ...) have none: every report goes to one file instead, where the tests
# read which process faulted, theirs or Wine's. Written at once, with no crash dialog
# waiting on the test display for someone to close it.
crashes=$(printf 'Z:%s' "$dir/crashes.txt" | tr / '\\')
env -u DISPLAY wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
   /v Debugger /t REG_SZ /f \
   /d "C:\\windows\\system32\\cmd.exe /c C:\\windows\\system32\\winedbg.exe --auto %ld %ld >>\"$crashes\" 2>&1" \
   >>"$dir/wineboot.log" 2>&1
env -u DISPLAY wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
   /d 0 /f >>"$dir/wineboot.log" 2>&1
"$WINESERVER" -w
