#!/usr/bin/env python3
"""check_package.py — the Windows package as a user unpacks it.

    check_package.py --zip orvik-panel-windows.zip --source DIR --dll A.dll ... \
        --panel-cfg panel.cfg --guide docs/windows.md -- COMMAND ...

COMMAND lists the gauges of the DLLs, one "gauge <library>!<name>" line each, read from their
exported records (dll_host.exe --list under Wine). Checked: the archive holds exactly the DLLs,
panel.cfg, README.txt and VERSION.txt where the guide says; each file is what the build made;
VERSION.txt names DIR's commit; panel.cfg, read here with Python's own INI reader, names only
gauges of the DLLs' gauge tables, every window once, and only windows of the panel in its window
buttons; the guide describes every gauge of the tables and every window of panel.cfg.
Prints one line per fault and exits 1 when there is any.
"""
import argparse
import configparser
import re
import subprocess
import sys
import zipfile
from pathlib import Path

WINDOW_NAMES = {"MAIN_PANEL": 0, "RADIO_STACK_PANEL": 50, "COMPASS_PANEL": 75,
                "ANNUNCIATOR_PANEL": 125, "ANNUNCIATOR2_PANEL": 150, "COLLECTIVE_PANEL": 200,
                "THROTTLE_PANEL": 10, "MINI_CONTROLS_PANEL": 100, "IFR_MAIN_PANEL": 175,
                "GPS_PANEL": 225, "OVERHEAD_PANEL": 250}

faults = []


def fault(text: str) -> None:
    faults.append(text)
    print(f"check_package.py: {text}")


def crlf(path: Path) -> bytes:
    return path.read_text("utf-8").replace("\n", "\r\n").encode("utf-8")


def button_windows(parameters: str):
    """The windows an o, c or t key of a window button's parameter string names."""
    text = re.split(r"[/#']", parameters, maxsplit=1)[0]
    for word in text.split():
        if word[0] not in "oct" or len(word) < 2:
            continue
        value = word[1:]
        name = next((n for n in WINDOW_NAMES if value.startswith(n)), None)
        if name is not None:
            yield word, WINDOW_NAMES[name]
        elif re.match(r"[+-]?\d", value):
            yield word, int(re.match(r"[+-]?\d+", value).group())


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--dll", required=True, type=Path, action="append")
    parser.add_argument("--panel-cfg", required=True, type=Path)
    parser.add_argument("--guide", required=True, type=Path)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    listed = subprocess.run(args.command, capture_output=True, text=True)
    gauges = set(re.findall(r"^gauge (\S+!.+?)\r?$", listed.stdout, re.M))
    libraries = {g.split("!")[0] for g in gauges}
    if listed.returncode != 0 or len(libraries) != len(args.dll):
        fault(f"listing the DLLs' gauges failed: {listed.stdout[-400:]}{listed.stderr[-400:]}")
        return 1

    with zipfile.ZipFile(args.zip) as archive:
        names = sorted(archive.namelist())
        expected = sorted([f"Gauges/{d.name}" for d in args.dll] +
                          ["panel/panel.cfg", "README.txt", "VERSION.txt"])
        if names != expected:
            fault(f"the archive holds {names}, not {expected}")
            return 1
        for dll in args.dll:
            if archive.read(f"Gauges/{dll.name}") != dll.read_bytes():
                fault(f"Gauges/{dll.name} is not the DLL the build made")
        if archive.read("panel/panel.cfg") != crlf(args.panel_cfg):
            fault("panel/panel.cfg is not the build's panel.cfg with Windows line ends")
        guide = archive.read("README.txt")
        if guide != crlf(args.guide):
            fault("README.txt is not the guide with Windows line ends")
        version = archive.read("VERSION.txt").decode("utf-8")
        cfg_text = archive.read("panel/panel.cfg").decode("utf-8")

    head = subprocess.run(["git", "-C", str(args.source), "rev-parse", "HEAD"],
                          capture_output=True, text=True)
    commit = head.stdout.strip() if head.returncode == 0 else "unknown"
    if not re.search(rf"^commit {re.escape(commit)}( \+ uncommitted changes)?\r?$", version, re.M):
        fault(f"VERSION.txt does not name commit {commit}: {version!r}")

    cfg = configparser.ConfigParser(comment_prefixes=("//", ";"), interpolation=None,
                                    strict=True)
    cfg.read_string(cfg_text)
    titles = cfg["Window Titles"] if cfg.has_section("Window Titles") else {}
    windows = [s for s in cfg.sections() if re.fullmatch(r"Window\d\d", s)]
    idents = {}
    for section in windows:
        if section.lower() not in titles:
            fault(f"[{section}] has no title in [Window Titles]")
        ident = int(cfg[section].get("ident", "-1"))
        if ident in idents:
            fault(f"[{section}] and [{idents[ident]}] are both ident={ident}")
        idents[ident] = section
    for section in windows:
        w = cfg[section]
        width, height = (int(v) for v in w["size_mm"].split(","))
        for key, value in w.items():
            if not re.fullmatch(r"gauge\d\d", key):
                continue
            fields = [f.strip() for f in value.split(",", 5)]
            name = fields[0]
            if name not in gauges:
                fault(f"[{section}] {key}: {name} is not a gauge of the DLLs' gauge tables")
            x, y, gw, gh = (int(f) for f in fields[1:5])
            if gw <= 0 or gh <= 0 or x < 0 or y < 0 or x + gw > width or y + gh > height:
                fault(f"[{section}] {key}: {name} at {x},{y} {gw}x{gh} is outside the "
                      f"{width}x{height} window")
            if name.startswith("Window_Buttons!") and len(fields) > 5:
                for word, number in button_windows(fields[5]):
                    if number not in idents:
                        fault(f"[{section}] {key}: '{word}' names window {number}, which the "
                              f"panel does not have")

    text = guide.decode("utf-8")
    for g in sorted(gauges):
        if f"`{g.split('!', 1)[1]}`" not in text:
            fault(f"the guide does not describe {g}")
    for ident, section in sorted(idents.items()):
        title = titles.get(section.lower(), "?")
        shown = "yes" if cfg[section].get("visible") == "1" else "no"
        if not re.search(rf"^\| {re.escape(title)} \| {ident} \| {shown} \|", text, re.M):
            fault(f"the guide's window table has no row '| {title} | {ident} | {shown} |'")

    if faults:
        return 1
    print(f"check_package.py: {args.zip.name}: {len(names)} files, {len(windows)} windows, "
          f"{len(gauges)} gauges in the tables, every one in the guide")
    return 0


if __name__ == "__main__":
    sys.exit(main())
