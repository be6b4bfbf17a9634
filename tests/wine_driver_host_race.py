#!/usr/bin/env python3
"""Makes Wine's driver host (winedevice.exe) lose its start-up race, on purpose.

winedevice.exe reports its service running, then, on its service thread, enters
ntoskrnl's wine_ntoskrnl_main_loop, which first creates the PnP manager. Once the
service is running, services.exe has the dispatcher thread load the drivers; a driver
with root-enumerated devices (wineusb.sys, winebus.sys) creates them under the PnP
manager. If the service thread has not got that far, IoCreateDevice is given no driver
object and reads 8 bytes past a null pointer: "page fault on read access to
0000000000000008" in IoCreateDevice, on a busy machine now and then.

This script waits for each new winedevice.exe, writes a two-byte spin over the first
instruction of its wine_ntoskrnl_main_loop (through /proc/PID/mem, as root), and after
HOLD seconds puts the instruction back: the service thread is held where a busy
scheduler may leave it, and nothing else in Wine is changed.

usage: wine_driver_host_race.py HOLD_SECONDS WATCH_SECONDS WINEPREFIX
Only driver hosts of that prefix are held, whatever other Wines run beside it.
Prints one line per process held and released; on SIGTERM it releases all and ends.
"""
import os
import re
import signal
import struct
import sys
import time

SPIN = b"\xeb\xfe"  # jmp to itself


def export_rva(path, name):
    """The RVA of an exported function of a PE file, from its export directory."""
    with open(path, "rb") as f:
        pe = f.read()
    (at,) = struct.unpack_from("<I", pe, 0x3C)
    if pe[at : at + 4] != b"PE\0\0":
        raise ValueError(f"{path}: not a PE file")
    sections, opt_size = struct.unpack_from("<H12xH", pe, at + 6)
    opt = at + 24
    magic = struct.unpack_from("<H", pe, opt)[0]
    dirs = opt + (112 if magic == 0x20B else 96)
    export_dir = struct.unpack_from("<I", pe, dirs)[0]
    table = opt + opt_size
    spans = [struct.unpack_from("<8xIIII", pe, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for vsize, vaddr, rawsize, rawptr in spans:
            if vaddr <= rva < vaddr + max(vsize, rawsize):
                return rva - vaddr + rawptr
        raise ValueError(f"{path}: RVA {rva:#x} in no section")

    e = offset(export_dir)
    count, funcs, names, ordinals = struct.unpack_from("<24xIIII", pe, e)
    for i in range(count):
        name_rva = struct.unpack_from("<I", pe, offset(names) + 4 * i)[0]
        end = pe.index(b"\0", offset(name_rva))
        if pe[offset(name_rva) : end] == name:
            ordinal = struct.unpack_from("<H", pe, offset(ordinals) + 2 * i)[0]
            return struct.unpack_from("<I", pe, offset(funcs) + 4 * ordinal)[0]
    raise ValueError(f"{path}: exports no {name.decode()}")


def release(pid, at, first):
    try:
        with open(f"/proc/{pid}/mem", "r+b", buffering=0) as mem:
            mem.seek(at)
            mem.write(first)
        print(f"released winedevice.exe (pid {pid})", flush=True)
    except OSError:
        print(f"winedevice.exe (pid {pid}) ended while held", flush=True)


def hold_new(pid, rvas, prefix):
    """Holds winedevice.exe PID once ntoskrnl is mapped: (address, first bytes), or
    None if it is not ready, not a driver host, or gone."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            if f.read().strip() != "winedevice.exe":
                return None
        with open(f"/proc/{pid}/environ", "rb") as f:
            if b"WINEPREFIX=" + prefix not in f.read().split(b"\0"):
                return None
        with open(f"/proc/{pid}/maps") as f:
            m = re.search(r"^([0-9a-f]+)-\S+ \S+ 0+ \S+ \d+ +(\S*/ntoskrnl\.exe)$",
                          f.read(), re.M)
        if not m:
            return None  # not loaded yet
        path = m.group(2)
        if path not in rvas:
            rvas[path] = export_rva(path, b"wine_ntoskrnl_main_loop")
        at = int(m.group(1), 16) + rvas[path]
        with open(f"/proc/{pid}/mem", "r+b", buffering=0) as mem:
            mem.seek(at)
            first = mem.read(2)
            if first != SPIN:  # else a child forked from a held process
                mem.seek(at)
                mem.write(SPIN)
        return at, first
    except OSError:
        return None


def main():
    hold, watch = float(sys.argv[1]), float(sys.argv[2])
    prefix = os.fsencode(sys.argv[3])
    seen, held, rvas = set(), [], {}
    end = time.monotonic() + watch
    stop = []
    # Told to stop, it puts back what it holds first: a process left spinning would not end.
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    print("watching for winedevice.exe", flush=True)
    while time.monotonic() < end and not stop:
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or pid in seen:
                continue
            try:
                got = hold_new(pid, rvas, prefix)
            except ValueError as e:
                sys.exit(f"wine_driver_host_race: {e}")
            if got:
                seen.add(pid)
                if got[1] != SPIN:
                    held.append((pid, got[0], got[1], time.monotonic()))
                    print(f"held winedevice.exe (pid {pid}) at {got[0]:#x}", flush=True)
        for h in [h for h in held if time.monotonic() - h[3] >= hold]:
            held.remove(h)
            release(*h[:3])
        time.sleep(0.001)
    for h in held:
        release(*h[:3])


if __name__ == "__main__":
    main()
