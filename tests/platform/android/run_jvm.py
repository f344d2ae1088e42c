#!/usr/bin/env python3
"""Runs one JVM test of libquillora.so and judges it.

Fails when the JVM exits with an error, prints a line with "WARNING in native
method" (-Xcheck:jni found a misuse of JNI), misses an expected log text, or
does not exit by itself within a few seconds after its main method returned.

    run_jvm.py [--fresh-dir DIR] [--expect TEXT]... -- java -Xcheck:jni -cp ... Launcher ...
"""
import argparse
import os
import shutil
import subprocess
import sys
import threading
import time

EXIT_GRACE_SECONDS = 5
TOTAL_SECONDS = 120


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect", action="append", default=[], help="a text the output must contain")
    parser.add_argument("--fresh-dir", help="a directory to empty (or make) before the run")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if args.fresh_dir:
        shutil.rmtree(args.fresh_dir, ignore_errors=True)
        os.makedirs(args.fresh_dir)

    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    lines = []
    returned_at = []

    def read():
        for line in process.stdout:
            sys.stdout.write(line)
            lines.append(line)
            if "JVM-TEST MAIN RETURNED" in line:
                returned_at.append(time.monotonic())

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    started = time.monotonic()
    failures = []
    while process.poll() is None:
        now = time.monotonic()
        if returned_at and now - returned_at[0] > EXIT_GRACE_SECONDS:
            failures.append(f"the JVM did not exit within {EXIT_GRACE_SECONDS} s after main returned")
            break
        if now - started > TOTAL_SECONDS:
            failures.append(f"the JVM ran for more than {TOTAL_SECONDS} s")
            break
        time.sleep(0.05)
    if process.poll() is None:
        process.kill()
    process.wait()
    reader.join(timeout=5)

    output = "".join(lines)
    if process.returncode != 0 and not failures:
        failures.append(f"the JVM exited with status {process.returncode}")
    if not returned_at and not failures:
        failures.append("main did not return")
    warnings = [line.strip() for line in lines if "WARNING in native method" in line]
    failures += [f"-Xcheck:jni: {w}" for w in warnings]
    failures += [f"the output lacks: {text}" for text in args.expect if text not in output]
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
