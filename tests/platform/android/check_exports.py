#!/usr/bin/env python3
"""Checks that a library exports only what the JVM looks up: JNI_OnLoad and Java_ names.

    check_exports.py NM LIBRARY NAME...   the Java_ names that must be there
"""
import subprocess
import sys


def main():
    nm, library, required = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    output = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    exported = {line.split()[-1] for line in output.splitlines() if line.strip()}
    stray = sorted(name for name in exported if name != "JNI_OnLoad" and not name.startswith("Java_"))
    missing = sorted((required | {"JNI_OnLoad"}) - exported)
    for name in stray:
        print(f"exported but should be hidden: {name}")
    for name in missing:
        print(f"not exported: {name}")
    print(f"{len(exported)} symbols exported")
    return 1 if stray or missing else 0


if __name__ == "__main__":
    sys.exit(main())
