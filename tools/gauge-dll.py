#!/usr/bin/env python3
"""gauge-dll — reads a gauge library DLL of the win32 build as the simulator's loader would.

    tools/gauge-dll.py list DLL                          resources: id, type, bytes
    tools/gauge-dll.py extract DLL ID FILE [--type T]    one resource's bytes to FILE
    tools/gauge-dll.py exports DLL                       exported names, their section and kind
    tools/gauge-dll.py imports DLL                       imported DLLs and functions
    tools/gauge-dll.py sections DLL                      the section table
    tools/gauge-dll.py check DLL [--resources FOLDER]... what a gauge library DLL must be

`check` passes (exit 0) when the file is a 32-bit x86 DLL that exports exactly `Linkage` and
`ImportTable`, both as data in a section that does not execute; imports only from system DLLs
(no MinGW runtime DLL, no DLL of ours); has the records' fixed words (ImportTable 0x0F 0 0 0,
Linkage module id 0x13 and a gauge table of headers of version 800 or 700 ended by a 0 word);
and, with --resources, carries exactly the files of that resource folder: <id>.wav as "WAVE"
resource id with the file's bytes, <id>.bmp as BITMAP resource id with the file's bytes after
its 14-byte file header (how a BITMAP resource is stored). Each failure is one line naming the
DLL and what was wrong; exit status 1 then, 2 for a bad command line.

The file is read by this script alone, from the PE/COFF format: nothing of the DLL runs.
"""

import argparse
import os
import re
import struct
import sys

# System DLLs a gauge library may import: what every Windows has, and nothing of MinGW's.
SYSTEM_DLLS = {
    "kernel32.dll",
    "user32.dll",
    "gdi32.dll",
    "advapi32.dll",
    "msvcrt.dll",
    "winmm.dll",
    "dsound.dll",
    "ole32.dll",
}

EXPORTS = {"Linkage", "ImportTable"}

RT_BITMAP = 2
TYPE_NAMES = {RT_BITMAP: "BITMAP"}

IMAGE_SCN_MEM_EXECUTE = 0x20000000
IMAGE_SCN_CNT_CODE = 0x00000020
IMAGE_FILE_DLL = 0x2000
MACHINE_I386 = 0x14C


class DllError(Exception):
    pass


class Dll:
    """A PE file's headers, sections, exports, imports and resources."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, "rb") as f:
                self.data = f.read()
        except OSError as error:
            raise DllError(f"{path}: cannot read: {error.strerror}")
        d = self.data
        if len(d) < 0x40 or d[:2] != b"MZ":
            raise DllError(f"{path}: not a Windows executable file (no MZ header)")
        pe = self.u32_at(0x3C)
        if d[pe:pe + 4] != b"PE\0\0":
            raise DllError(f"{path}: no PE signature at offset {pe:#x}")
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        self.magic = self.u16_at(opt)
        if self.magic != 0x10B:
            raise DllError(f"{path}: optional header magic {self.magic:#x} is not PE32 (0x10b)")
        self.image_base = self.u32_at(opt + 28)
        directory_count = self.u32_at(opt + 92)
        self.directories = [struct.unpack_from("<II", d, opt + 96 + 8 * i)
                            for i in range(min(directory_count, 16))]
        self.sections = []
        table = opt + optional_size
        for i in range(section_count):
            raw = d[table + 40 * i: table + 40 * i + 40]
            if len(raw) < 40:
                raise DllError(f"{path}: the section table runs past the end of the file")
            name = raw[:8].rstrip(b"\0").decode("latin-1")
            vsize, rva, rsize, rptr = struct.unpack_from("<IIII", raw, 8)
            flags = struct.unpack_from("<I", raw, 36)[0]
            self.sections.append((name, rva, vsize, rptr, rsize, flags))

    # -- reading ----------------------------------------------------------------------------------
    def u16_at(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32_at(self, offset):
        if offset < 0 or offset + 4 > len(self.data):
            raise DllError(f"{self.path}: a read at file offset {offset:#x} runs past the end")
        return struct.unpack_from("<I", self.data, offset)[0]

    def section_of(self, rva):
        for s in self.sections:
            if s[1] <= rva < s[1] + max(s[2], s[4]):
                return s
        return None

    def offset(self, rva):
        s = self.section_of(rva)
        if s is None or rva - s[1] >= s[4]:
            raise DllError(f"{self.path}: address {rva:#x} lies in no section's file bytes")
        return s[3] + rva - s[1]

    def u32(self, rva):
        return self.u32_at(self.offset(rva))

    def text(self, rva, limit=256):
        start = self.offset(rva)
        end = self.data.find(b"\0", start, start + limit)
        if end < 0:
            raise DllError(f"{self.path}: the text at {rva:#x} has no NUL within {limit} bytes")
        return self.data[start:end].decode("latin-1")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    # -- tables -----------------------------------------------------------------------------------
    def exports(self):
        """[(name, rva)] of the export table."""
        rva, size = self.directory(0)
        if rva == 0:
            return []
        _, _, _, _, _, _, count_functions, count_names, functions, names, ordinals = \
            struct.unpack_from("<IIHHIIIIIII", self.data, self.offset(rva))
        result = []
        for i in range(count_names):
            name = self.text(self.u32(names + 4 * i))
            ordinal = struct.unpack_from("<H", self.data, self.offset(ordinals + 2 * i))[0]
            if ordinal >= count_functions:
                raise DllError(f"{self.path}: export {name} has ordinal {ordinal} past the table")
            target = self.u32(functions + 4 * ordinal)
            if rva <= target < rva + size:
                raise DllError(f"{self.path}: export {name} is forwarded to another DLL")
            result.append((name, target))
        if count_functions != count_names:
            result.append((f"<{count_functions - count_names} exports by ordinal only>", 0))
        return result

    def imports(self):
        """[(dll, [function, ...])] of the import table."""
        rva, _ = self.directory(1)
        result = []
        if rva == 0:
            return result
        entry = rva
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, self.offset(entry))
            if name == 0:
                return result
            functions = []
            table = lookup or thunks
            for i in range(4096):
                item = self.u32(table + 4 * i)
                if item == 0:
                    break
                functions.append(f"#{item & 0xFFFF}" if item & 0x80000000 else self.text(item + 2))
            result.append((self.text(name), functions))
            entry += 20

    def resources(self):
        """[(type, id, bytes)] of the resource tree, types as names or numbers."""
        root, _ = self.directory(2)
        if root == 0:
            return []

        def entries(rva):
            base = self.offset(rva)
            named, numbered = struct.unpack_from("<HH", self.data, base + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + 16 + 8 * i)
                if key & 0x80000000:
                    at = self.offset(root + (key & 0x7FFFFFFF))
                    length = self.u16_at(at)
                    key = self.data[at + 2: at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        found = []
        for type_key, type_target in entries(root):
            if not type_target & 0x80000000:
                raise DllError(f"{self.path}: resource type {type_key} is not a directory")
            for id_key, id_target in entries(root + (type_target & 0x7FFFFFFF)):
                if not id_target & 0x80000000:
                    raise DllError(f"{self.path}: resource {id_key} is not a directory")
                for _, leaf in entries(root + (id_target & 0x7FFFFFFF)):
                    data_rva, size = struct.unpack_from(
                        "<II", self.data, self.offset(root + (leaf & 0x7FFFFFFF)))
                    start = self.offset(data_rva)
                    if start + size > len(self.data):
                        raise DllError(f"{self.path}: resource {id_key} runs past the end")
                    found.append((type_key, id_key, self.data[start:start + size]))
        return found


def type_name(key):
    return TYPE_NAMES.get(key, str(key)) if isinstance(key, int) else key


# -- commands -------------------------------------------------------------------------------------
def command_list(dll):
    resources = dll.resources()
    if not resources:
        print(f"{dll.path}: no resources")
        return 0
    print(f"{'id':<6} {'type':<8} {'bytes':>10}")
    for key, rid, data in sorted(resources, key=lambda r: (r[1] if isinstance(r[1], int) else 0,
                                                           type_name(r[0]))):
        print(f"{rid!s:<6} {type_name(key):<8} {len(data):>10}")
    return 0


def command_extract(dll, rid, out, wanted):
    matches = [r for r in dll.resources()
               if r[1] == rid and (wanted is None or type_name(r[0]).upper() == wanted.upper())]
    if not matches:
        raise DllError(f"{dll.path}: no resource {rid}" + (f" of type {wanted}" if wanted else ""))
    if len(matches) > 1:
        raise DllError(f"{dll.path}: resource {rid} is both "
                       + " and ".join(type_name(m[0]) for m in matches) + ": give --type")
    with open(out, "wb") as f:
        f.write(matches[0][2])
    return 0


def command_exports(dll):
    for name, rva in dll.exports():
        s = dll.section_of(rva)
        kind = "code" if s and s[5] & IMAGE_SCN_MEM_EXECUTE else "data"
        print(f"{name:<16} {rva:#010x} {s[0] if s else '?':<8} {kind}")
    return 0


def command_imports(dll):
    for name, functions in dll.imports():
        print(f"{name}: {' '.join(functions)}")
    return 0


def command_sections(dll):
    print(f"{'name':<10} {'address':>10} {'size':>8} {'file':>8} flags")
    for name, rva, vsize, _, rsize, flags in dll.sections:
        print(f"{name:<10} {rva:#010x} {vsize:>8} {rsize:>8} {flags:#010x}")
    return 0


def folder_resources(folder):
    """{(type, id): bytes} a resource folder stands for, named as the build names them."""
    wanted = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("."):
            continue
        match = re.fullmatch(r"([0-9]+)\.(wav|bmp)", name, re.IGNORECASE)
        if not match:
            raise DllError(f"{folder}/{name}: not a resource file (<id>.wav or <id>.bmp)")
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if match.group(2).lower() == "wav":
            wanted[("WAVE", int(match.group(1)))] = data
        else:
            wanted[(RT_BITMAP, int(match.group(1)))] = data[14:]
    return wanted


def command_check(dll, folders):
    problems = []
    if dll.machine != MACHINE_I386:
        problems.append(f"machine {dll.machine:#x} is not i386 (0x14c)")
    if not dll.characteristics & IMAGE_FILE_DLL:
        problems.append("the file is not marked as a DLL")

    exports = dict(dll.exports())
    if set(exports) != EXPORTS:
        problems.append(f"exports {sorted(exports)}, not exactly {sorted(EXPORTS)}")
    for name in EXPORTS & set(exports):
        s = dll.section_of(exports[name])
        if s is None or s[5] & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE):
            problems.append(f"{name} is not data (section {s[0] if s else 'none'})")

    for name, _ in dll.imports():
        if name.lower() not in SYSTEM_DLLS:
            problems.append(f"imports {name}, which is no system DLL")

    if "ImportTable" in exports:
        words = [dll.u32(exports["ImportTable"] + 4 * i) for i in range(4)]
        if words != [0x0F, 0, 0, 0]:
            problems.append(f"ImportTable holds {[hex(w) for w in words]}, not 0x0f 0 0 0")
    gauges = []
    if "Linkage" in exports:
        linkage = exports["Linkage"]
        if dll.u32(linkage) != 0x13:
            problems.append(f"Linkage's module id is {dll.u32(linkage):#x}, not 0x13")
        for i in range(512):
            address = dll.u32(linkage + 0x18 + 4 * i)
            if address == 0:
                break
            header = address - dll.image_base
            version = dll.u32(header)
            name = dll.text(dll.u32(header + 4) - dll.image_base)
            if version not in (700, 800):
                problems.append(f"gauge {name!r} has version {version}, not 800 or 700")
            if dll.u32(header + 0x5C) != 0:
                problems.append(f"gauge {name!r} has a parameter string in the file")
            gauges.append(name)
        else:
            problems.append("Linkage's gauge table has no 0 word within 512 entries")

    if folders:
        folder = " or ".join(folders)
        have = {}
        for key, rid, data in dll.resources():
            have[(key, rid)] = data
        wanted = {}
        for one in folders:
            wanted.update(folder_resources(one))
        for key in sorted(set(wanted) - set(have), key=str):
            problems.append(f"resource {key[1]} of type {type_name(key[0])} is missing")
        for key in sorted(set(have) - set(wanted), key=str):
            problems.append(f"resource {key[1]} of type {type_name(key[0])} is in no file of {folder}")
        for key in sorted(set(have) & set(wanted), key=str):
            if have[key] != wanted[key]:
                problems.append(f"resource {key[1]} of type {type_name(key[0])} differs from its file")

    for problem in problems:
        print(f"gauge-dll: {dll.path}: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"{dll.path}: exports Linkage and ImportTable as data; imports "
          + ", ".join(name for name, _ in dll.imports())
          + f"; {len(gauges)} gauges; {len(dll.resources())} resources")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(prog="gauge-dll", description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("list", "exports", "imports", "sections"):
        commands.add_parser(name).add_argument("dll")
    extract = commands.add_parser("extract")
    extract.add_argument("dll")
    extract.add_argument("id", type=int)
    extract.add_argument("file")
    extract.add_argument("--type")
    check = commands.add_parser("check")
    check.add_argument("dll")
    check.add_argument("--resources", metavar="FOLDER", action="append", default=[],
                       help="a folder of the DLL's resources; give each folder it was built from")
    args = parser.parse_args(argv)
    try:
        dll = Dll(args.dll)
        if args.command == "list":
            return command_list(dll)
        if args.command == "extract":
            return command_extract(dll, args.id, args.file, args.type)
        if args.command == "exports":
            return command_exports(dll)
        if args.command == "imports":
            return command_imports(dll)
        if args.command == "sections":
            return command_sections(dll)
        return command_check(dll, args.resources)
    except (DllError, struct.error) as error:
        print(f"gauge-dll: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
