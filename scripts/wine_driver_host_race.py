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
instruction of its wine_ntoskrnl_main_loop (through /proc/PID/mem, as root), and puts the
instruction back once the host has lost: a host that maps wineusb.sys or winebus.sys is
held until Wine's debugger starts for the fault (however long a busy machine takes to get
there), one that maps other drivers for HOLD seconds after the first, one that maps none
for LIMIT seconds. The service thread is held where a busy scheduler may leave it;
nothing else in Wine is changed.

usage: wine_driver_host_race.py HOLD_SECONDS WATCH_SECONDS WINEPREFIX
Only driver hosts of that prefix are held, whatever other Wines run beside it.
Prints a line per process held, per driver it maps, per debugger and per release; on
SIGTERM it releases all and ends.
"""
import os
import re
import signal
import struct
import sys
import time

SPIN = b"\xeb\xfe"  # jmp to itself
LIMIT = 60  # seconds a host is held at most
ROOT_DRIVERS = {"wineusb.sys", "winebus.sys"}  # they create root devices: they fault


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


def release(h):
    try:
        with open(f"/proc/{h['pid']}/mem", "r+b", buffering=0) as mem:
            mem.seek(h["at"])
            mem.write(h["first"])
        print(f"released winedevice.exe (pid {h['pid']})", flush=True)
    except OSError:
        print(f"winedevice.exe (pid {h['pid']}) ended while held", flush=True)


def wine_process(pid, prefix, seen):
    """The name of PID if it is a driver host or debugger of the Wine prefix, else None.
    PIDs of other environments are added to seen, not to be read again: a process of the
    prefix is forked from one, so its environment names the prefix before it is exec'd."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            env = f.read()
        if b"WINEPREFIX=" + prefix not in env.split(b"\0"):
            if env:  # empty while the process is exec'd or ends: read it again
                seen.add(pid)
            return None
        with open(f"/proc/{pid}/comm") as f:
            name = f.read().strip()
        return name if name in ("winedevice.exe", "winedbg.exe") else None
    except OSError:
        return None


def drivers(pid):
    """The drivers (.sys) PID has mapped."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            return set(re.findall(r"([^/\s]+\.sys)$", f.read(), re.M))
    except OSError:
        return set()


def hold_new(pid, rvas):
    """Holds winedevice.exe PID once ntoskrnl is mapped: (address, first bytes), or
    None if it is not ready or gone."""
    try:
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
    seen, held, rvas = set(), [], {}  # seen: PIDs held, debuggers, other prefixes
    debugger = None  # when Wine's debugger last started for a fault
    end = time.monotonic() + watch
    stop = []
    # Told to stop, it puts back what it holds first: a held process would not end.
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    # A host must be caught between mapping ntoskrnl and entering its main loop, a few
    # milliseconds: on a busy machine this watcher must not wait its turn for a core.
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))
    except OSError as e:
        print(f"no real-time priority ({e.strerror}): a busy machine may make it late",
              flush=True)
    print("watching for winedevice.exe", flush=True)

    def due(h, now):
        if h["drivers"] & ROOT_DRIVERS:
            if debugger and debugger > h["since"]:
                return True  # its fault, or one since it was held
        elif h["drivers"]:
            return now - h["driven"] >= hold
        return now - h["since"] >= LIMIT

    while time.monotonic() < end and not stop:
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or pid in seen:
                continue
            name = wine_process(pid, prefix, seen)
            if name == "winedbg.exe":
                seen.add(pid)
                debugger = time.monotonic()
                print(f"Wine's debugger started (pid {pid})", flush=True)
                continue
            try:
                got = name and hold_new(pid, rvas)
            except ValueError as e:
                sys.exit(f"wine_driver_host_race: {e}")
            if got:
                seen.add(pid)
                if got[1] != SPIN:
                    held.append(dict(pid=pid, at=got[0], first=got[1],
                                     since=time.monotonic(), drivers=set()))
                    late = drivers(pid) and " too late: it had begun loading drivers"
                    print(f"held winedevice.exe (pid {pid}) at {got[0]:#x}{late or ''}",
                          flush=True)
        now = time.monotonic()
        for h in held:
            for d in sorted(drivers(h["pid"]) - h["drivers"]):
                print(f"winedevice.exe (pid {h['pid']}) mapped {d}"
                      f" {now - h['since']:.1f} s after it was held", flush=True)
                h["driven"] = h.get("driven", now)
                h["drivers"].add(d)
        for h in [h for h in held if due(h, now)]:
            held.remove(h)
            release(h)
        time.sleep(0.001)
    for h in held:
        release(h)


if __name__ == "__main__":
    main()
