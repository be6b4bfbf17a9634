#!/bin/sh
# Usage: modules_check.sh NM PROGRAM ROUTINE...: each routine is defined in the program.
set -eu
nm=$1 program=$2
shift 2
symbols=$("$nm" -C --defined-only "$program")
fail=0
for routine in "$@"; do
   if ! echo "$symbols" | grep -qF " $routine"; then
      echo "$program does not carry $routine"
      fail=1
   fi
done
exit $fail
