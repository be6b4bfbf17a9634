#!/usr/bin/env python3
"""Writes the XSETTINGS seed corpus (tests/fuzz/xsettings-corpus/): properties as GNOME's
settings daemon and xsettingsd write them, each in both byte orders, so that fuzzing
starts from every type of setting and from either order's lengths. The corpus is
committed; this is how it was made."""
import os
import struct
import sys

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xsettings-corpus")


def prop(msb, settings):
    e = ">" if msb else "<"
    b = bytes([1 if msb else 0, 0, 0, 0]) + struct.pack(e + "II", 3, len(settings))
    for kind, name, value in settings:
        n = name.encode()
        b += struct.pack(e + "BxH", kind, len(n)) + n + b"\0" * (-len(n) % 4)
        b += struct.pack(e + "I", 0)
        if kind == 0:
            b += struct.pack(e + "i", value)
        elif kind == 1:
            v = value.encode()
            b += struct.pack(e + "I", len(v)) + v + b"\0" * (-len(v) % 4)
        else:
            b += struct.pack(e + "HHHH", *value)
    return b


GNOME_200 = [
    (1, "Net/ThemeName", "Adwaita"),
    (1, "Gtk/FontName", "Cantarell 11"),
    (0, "Gdk/WindowScalingFactor", 2),
    (0, "Gdk/UnscaledDPI", 98304),
    (0, "Xft/DPI", 196608),
    (0, "Xft/Antialias", 1),
    (1, "Xft/RGBA", "rgb"),
]
XSETTINGSD_150 = [
    (0, "Xft/DPI", 147456),
    (1, "Xft/HintStyle", "hintslight"),
    (2, "Gtk/ColorScheme", (0xFFFF, 0x8000, 0, 0xFFFF)),
    (1, "Net/IconThemeName", ""),
]
DPI_ONLY_288 = [(0, "Xft/DPI", 288 * 1024)]

os.makedirs(out, exist_ok=True)
for name, settings in (("gnome-200", GNOME_200), ("xsettingsd-150", XSETTINGSD_150),
                       ("dpi-only-288", DPI_ONLY_288), ("empty", [])):
    for order, msb in (("lsb", False), ("msb", True)):
        with open(os.path.join(out, f"{name}-{order}"), "wb") as f:
            f.write(prop(msb, settings))
print(f"wrote {len(os.listdir(out))} seeds to {out}", file=sys.stderr)
