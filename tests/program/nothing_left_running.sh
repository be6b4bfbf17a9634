#!/bin/sh
# After the window, Wayland and Wine tests of a build: no X server, window manager, editor,
# compositor or Wine process they started is still alive. Each is known by what names the
# build folder: its program, its working folder, or its environment (Wine's, with the
# tests' prefix); and by its program's name, as it was if that program has since gone (the
# copy of KWin the tests run). One left behind would race the next run of the suite.
# Waits up to 30 s for them to end.
# Usage: nothing_left_running.sh BUILD-FOLDER
set -eu
build=$(cd "$1" && pwd)
# This build's processes share its root: a chroot's beside it may name the same paths
# in its environment (a fresh Debian's, cloned where this one is).
root=$(stat -L -c %d:%i /)
left() {
   for p in /proc/[0-9]*; do
      [ "$(stat -L -c %d:%i "$p/root" 2>/dev/null)" = "$root" ] || continue
      exe=$(readlink "$p/exe" 2>/dev/null) || continue
      case $(basename "$exe") in
      Xvfb | openbox | tilemap-editor | wine* | *.exe | sway | kwin_wayland* | Xwayland | \
         virtual_input | fake_input) ;;
      *) continue ;;
      esac
      # Paths that begin with the build folder's: another tree's, even one that holds
      # a folder of the same name (a fresh Debian's chroot), is not this build's.
      prefix=$(tr '\0' '\n' <"$p/environ" 2>/dev/null | sed -n 's/^WINEPREFIX=//p')
      for where in "$exe" "$(readlink "$p/cwd" 2>/dev/null || true)" "$prefix"; do
         case $where in
         "$build" | "$build"/*)
            echo "${p#/proc/}: $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
            break
            ;;
         esac
      done
   done
}
end=$(($(date +%s) + 30))
while [ -n "$(left)" ] && [ "$(date +%s)" -lt "$end" ]; do
   sleep 0.2
done
still=$(left)
if [ -n "$still" ]; then
   echo "still running 30 s after the tests that started them:" >&2
   echo "$still" >&2
   exit 1
fi
echo "nothing the tests started is running"
