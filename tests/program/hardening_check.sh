#!/bin/sh
# The programs carry a distribution's hardening. Linux: position-independent, full RELRO
# (relocations read-only once bound, all bound at start-up), the stack protector and
# fortified C library calls. Windows (an unstripped .exe, if given): ASLR with high
# entropy, NX, the stack protector, and no build time stamp.
# Usage: hardening_check.sh linux-program [windows-program.exe]
set -eu
fail=0
has() { # WHAT TEXT PATTERN
   if printf '%s\n' "$2" | grep -Eq "$3"; then
      echo "yes: $1"
   else
      echo "NO: $1"
      fail=1
   fi
}

elf=$1
dynamic=$(readelf -dW "$elf")
has "position-independent executable" "$dynamic" 'FLAGS_1.*PIE'
has "RELRO segment" "$(readelf -lW "$elf")" 'GNU_RELRO'
has "every symbol bound at start-up (full RELRO)" "$dynamic" 'BIND_NOW'
symbols=$(readelf --dyn-syms -W "$elf")
has "stack protector" "$symbols" '__stack_chk_fail'
has "fortified C library calls" "$symbols" '__[a-z]+_chk@'

if [ -n "${2:-}" ]; then
   exe=$2
   headers=$(x86_64-w64-mingw32-objdump -p "$exe")
   has "Windows: ASLR" "$headers" 'DYNAMIC_BASE'
   has "Windows: high-entropy ASLR" "$headers" 'HIGH_ENTROPY_VA'
   has "Windows: NX" "$headers" 'NX_COMPAT'
   has "Windows: no build time stamp" "$headers" 'Time/Date.*1970'
   has "Windows: stack protector" "$(x86_64-w64-mingw32-nm "$exe")" '__stack_chk_fail'
fi
exit $fail
