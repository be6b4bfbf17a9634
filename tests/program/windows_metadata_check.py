"""What Explorer and Windows read of the .exe before it runs, and what the ZIP's note
looks like in Notepad: the version resource (parsed as Windows lays it out), the manifest
(the Windows versions and the DPI choice), and README.txt's CRLF line endings.
Usage: windows_metadata_check.py PROGRAM.exe PACKAGE.zip VERSION"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

exe, package, version = sys.argv[1:4]
failures = []


def resource(kind):
    return subprocess.run(["wrestool", "-x", "--raw", "-t", str(kind), exe],
                          capture_output=True, check=True).stdout


def version_nodes(data, at=0, end=None):
    """Each node of a VS_VERSIONINFO tree: (key, value bytes, is text, children)."""
    end = len(data) if end is None else end
    while at + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        value = data[value_at:value_at + value_size]
        children_at = (value_at + value_size + 3) & ~3
        yield key, value, is_text, list(version_nodes(data, children_at, at + length))
        at = (at + length + 3) & ~3


# The version resource: the fixed part's numbers and the strings Explorer shows.
info = list(version_nodes(resource(16)))
if not info or info[0][0] != "VS_VERSION_INFO":
    failures.append("no VS_VERSION_INFO resource")
else:
    _, fixed, _, children = info[0]
    signature, _, ms, ls = struct.unpack_from("<IIII", fixed)
    numbers = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    want = [int(n) for n in version.split(".")] + [0]
    if signature != 0xFEEF04BD or numbers != want:
        failures.append(f"file version {numbers}, not {want}")
    strings = {}
    for key, _, _, tables in children:
        if key == "StringFileInfo":
            for _, _, _, entries in tables:
                for name, value, _, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    print("version strings:", strings)
    for name, want_text in [("ProductName", "Tile Map Editor"),
                            ("FileDescription", "Tile Map Editor"),
                            ("ProductVersion", version), ("FileVersion", version),
                            ("OriginalFilename", "tilemap-editor.exe")]:
        if strings.get(name) != want_text:
            failures.append(f"{name} is {strings.get(name)!r}, not {want_text!r}")
    if "MIT" not in strings.get("LegalCopyright", ""):
        failures.append("LegalCopyright does not name the MIT licence")

# The manifest: made for Windows 8, 8.1 and 10/11 (the GUIDs Microsoft gives each), DPI
# aware per monitor (v2 where Windows has it, as Microsoft's element names give it), run as
# the user who starts it.
WINDOWS = {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11"}
manifest = ET.fromstring(resource(24))
found = {e.get("Id") for e in manifest.iter() if e.tag.endswith("}supportedOS")}
for guid, name in WINDOWS.items():
    if guid not in found:
        failures.append(f"the manifest does not name {name} as supported")
settings = {"{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware": "true/pm",
            "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness":
                "PerMonitorV2, PerMonitor"}
for tag, want_text in settings.items():
    dpi = [e.text for e in manifest.iter() if e.tag == tag]
    if dpi != [want_text]:
        failures.append(f"the manifest's {tag} is {dpi}, not [{want_text!r}]")
level = [e.get("level") for e in manifest.iter() if e.tag.endswith("}requestedExecutionLevel")]
if level != ["asInvoker"]:
    failures.append(f"the manifest's execution level is {level}")

# The note in the ZIP: every line ends with CR LF.
with zipfile.ZipFile(package) as z:
    notes = [n for n in z.namelist() if n.endswith("/README.txt") or n == "README.txt"]
    if len(notes) != 1:
        failures.append(f"README.txt in the ZIP: {notes}")
    else:
        text = z.read(notes[0])
        bare = text.replace(b"\r\n", b"").count(b"\n")
        if bare or not text.endswith(b"\r\n"):
            failures.append(f"{notes[0]}: {bare} lines end without CR")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
