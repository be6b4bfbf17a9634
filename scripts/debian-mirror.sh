#!/bin/sh
# Prints the address of the Debian archive this machine's apt already uses: the URI of its
# entry for the installed release (not its -updates or -security suites).
set -eu
host=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(
   for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && awk -v want="$host" '
         /^$/ { if (deb && suite) print uri; deb = suite = 0; uri = "" }
         /^Types:/ { deb = / deb( |$)/ }
         /^URIs:/ { uri = $2 }
         /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == want) suite = 1 }
         END { if (deb && suite) print uri }' "$f"
   done
   [ -f /etc/apt/sources.list ] &&
      awk -v want="$host" '$1 == "deb" && $3 == want { print $2 }' /etc/apt/sources.list
   true
)
mirror=$(echo "$mirror" | head -1)
[ -n "$mirror" ] || {
   echo "no archive entry for $host in this machine's apt sources" >&2
   exit 1
}
echo "$mirror"
