#!/bin/sh
# The Windows program stands alone: it carries the 32x32 icon as the resource the library
# looks for (read from the PE file itself), and it imports no DLL but Windows' own.
set -eu
exe=$1 ico=$2
fail=0

# The group the library loads by name, and the picture in it, byte for byte as in the .ico
# (whose one image starts after its 6-byte header and 16-byte directory entry).
if ! wrestool -l -t 14 "$exe" | grep -q "name='ALLEGRO_ICON'"; then
   echo "no icon group named ALLEGRO_ICON in $exe"
   fail=1
fi
id=$(wrestool -l -t 3 "$exe" | sed -n 's/.*--name=\([0-9]*\).*/\1/p' | head -n 1)
picture=$(mktemp)
tail -c +23 "$ico" >"$picture"
if [ -z "$id" ] || ! wrestool -x --raw -t 3 -n "$id" "$exe" | cmp -s - "$picture"; then
   echo "the icon in $exe is not the picture of $ico"
   fail=1
fi
rm -f "$picture"

# Windows' own DLLs only: nothing from MinGW (libstdc++, libgcc, winpthread) or Allegro.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p')
echo "imports: $(echo "$dlls" | tr '\n' ' ')"
[ -n "$dlls" ] || { echo "no imports read from $exe"; fail=1; }
for dll in $dlls; do
   case $(echo "$dll" | tr A-Z a-z) in
   kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | ole32.dll | ddraw.dll | dsound.dll | \
      dinput.dll | winmm.dll | msvcrt.dll | advapi32.dll | shell32.dll) ;;
   *)
      echo "$exe needs $dll, which Windows does not have"
      fail=1
      ;;
   esac
done
exit $fail
