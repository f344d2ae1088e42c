#!/usr/bin/env python3
"""Checks the Android configuration's libquillora.so as readelf shows it.

Fails when it needs a desktop library (fontconfig, SDL, JPEG), does not need
liblog (logcat), or has a load segment aligned to less than 16 KB (devices
with 16 KB pages cannot map it).

    check_android_library.py READELF LIBRARY
"""
import re
import subprocess
import sys

PAGE = 16384
DESKTOP = re.compile(r"fontconfig|SDL|jpeg", re.IGNORECASE)


def readelf(tool, option, library):
    return subprocess.run([tool, option, "-W", library], check=True, capture_output=True, text=True).stdout


def main():
    tool, library = sys.argv[1], sys.argv[2]
    failures = []
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf(tool, "-d", library))
    print("needs: " + " ".join(needed))
    failures += [f"needs the desktop library {name}" for name in needed if DESKTOP.search(name)]
    if not any(name.startswith("liblog.so") for name in needed):
        failures.append("does not need liblog (its log lines would not reach logcat)")
    loads = [line.split() for line in readelf(tool, "-l", library).splitlines() if line.strip().startswith("LOAD")]
    if not loads:
        failures.append("no LOAD segments found")
    for fields in loads:
        align = int(fields[-1], 16)
        if align < PAGE:
            failures.append(f"a load segment at offset {fields[1]} is aligned to {align} bytes, not {PAGE}")
    print(f"{len(loads)} load segments, alignments " + " ".join(fields[-1] for fields in loads))
    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
