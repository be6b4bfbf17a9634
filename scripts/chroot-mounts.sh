# Sourced by the scripts that run things in a fresh Debian chroot (fresh-debian.sh,
# debian-allegro.sh): its mounts, and its removal with everything still running in it.
# shellcheck shell=sh
# The caller sets chroot_name, the name its messages begin with.

: "${chroot_name:=chroot}"
chroot_mounted=""

# chroot_mount ROOT: /proc, /sys, /dev, /dev/pts and /dev/shm, as the programs inside
# need them; /dev/shm last, so that it is unmounted first.
chroot_mount() {
   for m in /proc /sys /dev /dev/pts /dev/shm; do
      case $m in
      /proc) mount -t proc proc "$1/proc" ;;
      /sys) mount -t sysfs sysfs "$1/sys" ;;
      /dev) mount --bind /dev "$1/dev" ;;
      /dev/pts) mount --bind /dev/pts "$1/dev/pts" ;;
      /dev/shm) mount -t tmpfs tmpfs "$1/dev/shm" ;;
      esac
      chroot_mounted="$m $chroot_mounted"
   done
}

# chroot_kill ROOT [SIGNAL]: every process running in it, sent SIGNAL (TERM).
chroot_kill() {
   for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/root" 2>/dev/null)" = "$1" ] &&
         kill -"${2:-TERM}" "${proc#/proc/}" 2>/dev/null
   done
   true
}

# chroot_remove ROOT: every process still running in it killed, then every mount undone,
# innermost first, then the folder removed, unless something stays mounted or
# KEEP_CHROOT=1 keeps it.
chroot_remove() {
   chroot_kill "$1" KILL
   for m in $chroot_mounted; do
      umount "$1$m" 2>/dev/null || umount -l "$1$m" || true
   done
   chroot_mounted=""
   if findmnt -rn -o TARGET | grep -q "^$1/"; then
      echo "$chroot_name: something is still mounted under $1; leaving it" >&2
   elif [ "${KEEP_CHROOT:-0}" = 1 ]; then
      echo "$chroot_name: the chroot is kept in $1"
   else
      rm -rf "$1"
   fi
}
