#!/bin/sh
# Both README commands as a new user runs them on a fresh Debian RELEASE, by codename or
# suite (bookworm, trixie, testing, unstable or sid, ...): makes a minimal chroot with
# mmdebstrap, clones this repository's current commit into it, opens the editor with
# ./run.sh on a virtual display until its window shows, then runs ./test.sh, and reports
# each command's time and result. Needs root. The chroot is removed afterwards
# (KEEP_CHROOT=1 keeps it). RUNS=N runs ./test.sh N times in a row in the one chroot,
# as a check that it passes every time, not once.
#   scripts/fresh-debian.sh trixie
#   RUNS=3 scripts/fresh-debian.sh testing
# An archive whose Release file for RELEASE has expired (a copy frozen in time; a live
# mirror never expires) is refused, unless ACCEPT_EXPIRED=1: then every apt inside the
# run accepts it too (the chroot's, the library's source download, the ARM sysroots),
# and the report says so.
#   ACCEPT_EXPIRED=1 scripts/fresh-debian.sh unstable
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
release=${1:?usage: fresh-debian.sh RELEASE (e.g. trixie, unstable)}

# The test run inside the chroot must not start a chroot of its own.
if [ -e /.tilemap-fresh-debian ]; then
   echo "fresh-debian: already inside a fresh-Debian chroot; not starting another" >&2
   exit 0
fi
[ "$(id -u)" -eq 0 ] || {
   echo "fresh-debian: needs root (mmdebstrap, chroot, mounts)" >&2
   exit 1
}
for p in mmdebstrap xvfb x11-utils git; do
   dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
   apt-get update -qq
   # shellcheck disable=SC2086
   DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

mirror=$("$top/scripts/debian-mirror.sh")

# Has the archive's Release file for RELEASE expired? Asked of apt with a private state
# and the check on, whatever this machine's own apt is told.
apt_state=$(mktemp -d)
mkdir -p "$apt_state/lists/partial"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $release main" \
   >"$apt_state/sources.list"
apt_said=$(apt-get -o Dir::Etc::SourceList="$apt_state/sources.list" \
   -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$apt_state/lists" \
   -o Acquire::Check-Valid-Until=true -o Acquire::Check-Date=true \
   -o APT::Sandbox::User=root \
   -o Acquire::IndexTargets::deb::Packages::DefaultEnabled=false update 2>&1) || true
rm -rf "$apt_state"
aptopt="" expired=""
case $apt_said in
*"is expired"*)
   expired=$(echo "$apt_said" | grep -o 'is expired (invalid since [^)]*)' | head -1)
   if [ "${ACCEPT_EXPIRED:-0}" != 1 ]; then
      echo "fresh-debian: the archive's Release file for $release $expired." >&2
      echo "A frozen copy of the archive, not a live mirror? ACCEPT_EXPIRED=1 accepts it." >&2
      exit 1
   fi
   aptopt='Acquire::Check-Valid-Until "false"'
   ;;
esac

root=$(mktemp -d "${TMPDIR:-/var/tmp}/tilemap-$release-XXXXXX")
xvfb_pid=""
chroot_name=fresh-debian
. "$top/scripts/chroot-mounts.sh"
cleanup() {
   status=$?
   [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
   chroot_remove "$root"
   exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== a fresh Debian $release (minbase) in $root, from $mirror"
start=$(date +%s)
[ -z "$expired" ] ||
   echo "   its Release file $expired: accepted (ACCEPT_EXPIRED=1), in every apt of the run"
# An --aptopt stays in the chroot's apt configuration, for every apt run inside it.
mmdebstrap --quiet --variant=minbase ${aptopt:+--aptopt="$aptopt"} "$release" "$root" \
   "$mirror"
echo "   made in $(($(date +%s) - start)) s"
touch "$root/.tilemap-fresh-debian"
cp /etc/resolv.conf "$root/etc/resolv.conf"
chroot_mount "$root"

commit=$(git -C "$top" rev-parse HEAD)
git clone -q --no-local "$top" "$root/root/tilemap-editor"
git -C "$root/root/tilemap-editor" checkout -q "$commit"
echo "   commit $commit"

# Runs a command in the chroot as the new user's shell would: root, a plain environment.
in_chroot() {
   env -i HOME=/root TERM=dumb LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      chroot "$root" sh -c "cd /root/tilemap-editor && $1"
}

# ./run.sh on a desktop: a virtual X server, which the chroot's programs reach by its
# abstract socket (libxcb's first way on Linux); done when the editor's window is on it.
# Its socket file stays out of the chroot's /tmp/.X11-unix, where the tests' own X
# servers, whose lock files are in the chroot's /tmp, would take its display number and
# replace the file: the chroot's servers and this machine's share only the abstract
# names, each of which one server alone can hold.
exec 3>"$root/tmp/displayfd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
# As long as a busy machine may take to start it, the tests' deadline for a window.
i=0
until [ -s "$root/tmp/displayfd" ] || [ $i -ge 900 ]; do
   sleep 0.1
   i=$((i + 1))
done
[ -s "$root/tmp/displayfd" ] || {
   echo "fresh-debian.sh: Xvfb did not start within 90 s" >&2
   exit 1
}
display=":$(cat "$root/tmp/displayfd")"

echo "== ./run.sh on Debian $release"
start=$(date +%s)
env -i HOME=/root TERM=dumb LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
   DISPLAY="$display" chroot "$root" sh -c 'cd /root/tilemap-editor && ./run.sh' \
   >"$root/tmp/run.log" 2>&1 &
run_pid=$!
run_result=failed
while kill -0 "$run_pid" 2>/dev/null && [ $(($(date +%s) - start)) -lt 900 ]; do
   if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"tilemap-editor"'; then
      run_result=passed
      break
   fi
   sleep 0.2
done
run_time=$(($(date +%s) - start))
chroot_kill "$root"
wait "$run_pid" 2>/dev/null || true
if [ $run_result = passed ]; then
   echo "   the editor's window opened after $run_time s"
else
   echo "   no editor window after $run_time s; what ./run.sh said:"
   tail -20 "$root/tmp/run.log"
fi

runs=${RUNS:-1}
test_result=passed test_times=""
run=1
while [ $run -le "$runs" ]; do
   echo "== ./test.sh on Debian $release${RUNS:+, run $run of $runs}"
   start=$(date +%s)
   this=passed
   in_chroot ./test.sh || this=failed test_result=failed
   test_times="${test_times:+$test_times, }$this in $(($(date +%s) - start)) s"
   run=$((run + 1))
done

echo "== Debian $release: ./run.sh $run_result ($run_time s to the window)," \
   "./test.sh $test_result ($test_times)"
[ -z "$expired" ] || echo "   from an archive whose Release file $expired, accepted"
sed 's/^[a-z0-9]*: /   left out: /' "$root/root/tilemap-editor/build/left-out" 2>/dev/null || true
[ $run_result = passed ] && [ $test_result = passed ]
