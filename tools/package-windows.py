#!/usr/bin/env python3
"""package-windows.py — the Windows user's package of the panel: one zip archive.

    python3 tools/package-windows.py --out orvik-panel-windows.zip --source DIR \
        --dll Orvik_Instr.dll --dll Orvik_Engine.dll --dll Window_Buttons.dll \
        --panel-cfg panel.cfg --guide docs/windows.md

The archive mirrors where a user puts each file: Gauges/ (the three DLLs, for the simulator's
Gauges folder), panel/panel.cfg (for the aircraft's panel folder), README.txt (the guide, with
Windows line ends) and VERSION.txt (the commit of DIR it was built from). Entries carry a fixed
date, so the same files make the same archive byte for byte.

Exit status 1 for a file that cannot be read or written (the message names it), 2 for a bad
command line.
"""
import argparse
import subprocess
import sys
import zipfile
from pathlib import Path

FIXED_DATE = (1980, 1, 1, 0, 0, 0)


def commit_of(source: Path) -> str:
    """The commit DIR is at, with "+ uncommitted changes" when its tree differs; "unknown"
    outside a git work tree."""
    try:
        head = subprocess.run(["git", "-C", str(source), "rev-parse", "HEAD"], check=True,
                              capture_output=True, text=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", str(source), "status", "--porcelain",
                                "--untracked-files=no"], check=True, capture_output=True,
                               text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"
    return head + (" + uncommitted changes" if dirty else "")


def windows_text(text: str) -> bytes:
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def add(archive: zipfile.ZipFile, name: str, data: bytes) -> None:
    entry = zipfile.ZipInfo(name, date_time=FIXED_DATE)
    entry.compress_type = zipfile.ZIP_DEFLATED
    entry.external_attr = 0o644 << 16
    archive.writestr(entry, data)


def main() -> int:
    parser = argparse.ArgumentParser(description="Write the panel's Windows package.")
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--dll", required=True, type=Path, action="append")
    parser.add_argument("--panel-cfg", required=True, type=Path)
    parser.add_argument("--guide", required=True, type=Path)
    args = parser.parse_args()

    try:
        files = [(f"Gauges/{dll.name}", dll.read_bytes()) for dll in args.dll]
        files.append(("panel/panel.cfg", windows_text(args.panel_cfg.read_text("utf-8"))))
        files.append(("README.txt", windows_text(args.guide.read_text("utf-8"))))
    except OSError as e:
        print(f"package-windows.py: cannot read {e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    version = (f"Orvik panel for the simulator\n"
               f"commit {commit_of(args.source)}\n"
               f"libraries {', '.join(dll.name for dll in args.dll)}\n")
    files.append(("VERSION.txt", windows_text(version)))

    partial = args.out.with_name(args.out.name + ".part")
    try:
        with zipfile.ZipFile(partial, "w") as archive:
            for name, data in files:
                add(archive, name, data)
        partial.replace(args.out)
    except OSError as e:
        print(f"package-windows.py: cannot write {args.out}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"package-windows.py: {args.out} ({len(files)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
