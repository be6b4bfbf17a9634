#!/bin/sh
# Prints the address of the Debian archive this machine's apt already uses and, with
# --suite, the suite it installs from: its first entry for a release itself (bookworm,
# trixie, unstable, ...), not for a release's -updates or -security suites. The suite, not
# /etc/os-release, names what the machine runs: testing and unstable share a codename.
set -eu
entries=$(
   for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && awk '
         function flush() { if (deb) for (i = 1; i <= n; i++) print uri, s[i] }
         /^$/ { flush(); deb = n = 0; uri = "" }
         /^Types:/ { deb = / deb( |$)/ }
         /^URIs:/ { uri = $2 }
         /^Suites:/ { n = 0; for (i = 2; i <= NF; i++) s[++n] = $i }
         END { flush() }' "$f"
   done
   [ -f /etc/apt/sources.list ] &&
      awk '{ sub(/\[[^]]*\] */, "") } $1 == "deb" { print $2, $3 }' /etc/apt/sources.list
   true
)
entry=$(echo "$entries" | awk '$2 != "" && $2 !~ /-/ { print; exit }')
[ -n "$entry" ] || {
   echo "no archive entry for a Debian release in this machine's apt sources" >&2
   exit 1
}
case "${1:-}" in
--suite) echo "${entry#* }" ;;
*) echo "${entry%% *}" ;;
esac
