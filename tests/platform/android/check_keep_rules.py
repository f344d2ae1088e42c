#!/usr/bin/env python3
"""Checks the consumer keep rules with ProGuard, as an app's release build shrinks.

Shrinks and obfuscates the input jar (the library's Java side with a
stand-in activity) twice, with the standard Android rules, the rule the
manifest gives the activity and, the first time, our keep rules. Each output
must keep, with their names and signatures:

  - every Java method the glue calls, from its own tables (printed by
    HOST_METHODS_TOOL): the static method of that class, by name and JNI
    signature;
  - every native method libquillora.so exports (its Java_ symbols) or
    registers at load (the tool's "native" lines), native, with the
    signature it has in the input jar.

Passes when the output with our rules keeps all of them and the output
without them does not (so the rules are what keeps them).

    check_keep_rules.py --proguard P --javap J --nm NM --library LIB --host-methods-tool T
                        --injar IN --work DIR --rules ANDROID --rules ENTRY --keep-rules OURS
                        [--libraryjar JAR]... [--emulator QEMU]
"""
import argparse
import os
import re
import subprocess
import sys


def jni_name_to_java(symbol):
    """Java_com_vantrel_util_MoreManager_NativeMoreSet -> ("com.vantrel.util.MoreManager", "NativeMoreSet")."""
    text = symbol[len("Java_"):]
    parts, current, i = [], "", 0
    escapes = {"1": "_", "2": ";", "3": "["}
    while i < len(text):
        c = text[i]
        if c == "_" and i + 1 < len(text) and text[i + 1] in escapes:
            current += escapes[text[i + 1]]
            i += 2
        elif c == "_" and i + 1 < len(text) and text[i + 1] == "0":
            current += chr(int(text[i + 2:i + 6], 16))
            i += 6
        elif c == "_":
            parts.append(current)
            current = ""
            i += 1
        else:
            current += c
            i += 1
    parts.append(current)
    return ".".join(parts[:-1]), parts[-1]


def exported_natives(nm, library):
    output = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    names = [line.split()[-1] for line in output.splitlines() if line.strip()]
    return sorted(jni_name_to_java(name) for name in names if name.startswith("Java_"))


def host_methods(tool, emulator):
    """The methods the glue calls, [(class, name, signature)], and the natives it registers, [(class, name)]."""
    output = subprocess.run(emulator + [tool], check=True, capture_output=True, text=True).stdout
    rows = [line.split() for line in output.splitlines() if line.strip()]
    called = [(cls.replace("/", "."), name, signature) for cls, name, signature in (r for r in rows if len(r) == 3)]
    registered = [(r[1].replace("/", "."), r[2]) for r in rows if len(r) == 4 and r[0] == "native"]
    return called, registered


DECLARATION = re.compile(r"^\s*(?P<mods>(?:[\w$]+\s+)*?)(?:[\w$.\[\]<>,?]+\s+)?(?P<name>[\w$]+)\(.*\)(?:\s+throws\s+.*)?;$")


def members(javap, jar, cls):
    """{name: [(descriptor, is_static, is_native)]} of the class in the jar, or None when it is not there."""
    run = subprocess.run([javap, "-p", "-s", "-cp", jar, cls], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    found = {}
    lines = run.stdout.splitlines()
    for i, line in enumerate(lines):
        match = DECLARATION.match(line)
        if not match or i + 1 >= len(lines) or "descriptor:" not in lines[i + 1]:
            continue
        modifiers = line.split("(")[0].split()
        descriptor = lines[i + 1].split("descriptor:")[1].strip()
        found.setdefault(match.group("name"), []).append((descriptor, "static" in modifiers, "native" in modifiers))
    return found


def shrink(args, jar, rules):
    config = [f"-injars {args.injar}", f"-outjars {jar}"]
    config += [f"-libraryjars {library}" for library in args.libraryjar]
    # ProGuard 6.2 reads class files up to Java 13, older than the JDK's own:
    # the JDK's classes are left out and not warned about.
    config += ["-dontwarn java.**,javax.**,jdk.**,sun.**", "-dontnote **"]
    config += [f"-include {path}" for path in rules]
    config_file = jar + ".pro"
    with open(config_file, "w") as f:
        f.write("\n".join(config) + "\n")
    if os.path.exists(jar):
        os.remove(jar)
    run = subprocess.run([args.proguard, "@" + config_file], capture_output=True, text=True)
    if run.returncode != 0:
        sys.stdout.write(run.stdout + run.stderr)
        raise SystemExit(f"ProGuard failed on {config_file}")


def check(args, jar, table, natives, originals):
    """What the shrunk jar lost, one line each."""
    lost = []
    cache = {}

    def of(cls):
        if cls not in cache:
            cache[cls] = members(args.javap, jar, cls)
        return cache[cls]

    for cls, name, signature in table:
        found = of(cls)
        if found is None:
            lost.append(f"class {cls} (the glue calls its static methods)")
        elif not any(d == signature and static for d, static, _ in found.get(name, [])):
            lost.append(f"static method {cls}.{name}{signature}")
    for cls, name in natives:
        found = of(cls)
        wanted = [d for d, _, native in (originals.get(cls) or {}).get(name, []) if native]
        if not wanted:
            lost.append(f"native {cls}.{name} is not in the input jar")
        elif found is None:
            lost.append(f"class {cls} (it declares native {name})")
        elif not any(d in wanted and native for d, _, native in found.get(name, [])):
            lost.append(f"native {cls}.{name}{wanted[0]}")
    return sorted(set(lost))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--proguard", "--javap", "--nm", "--library", "--host-methods-tool", "--injar", "--work",
                   "--keep-rules"):
        parser.add_argument(option, required=True)
    parser.add_argument("--rules", action="append", default=[], help="rules every run includes")
    parser.add_argument("--libraryjar", action="append", default=[])
    parser.add_argument("--emulator", action="append", default=[], help="runs the tool in a cross build (qemu)")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    table, registered = host_methods(args.host_methods_tool, args.emulator)
    natives = sorted(set(exported_natives(args.nm, args.library)) | set(registered))
    if not table or not natives:
        print("FAILED: the glue's table or the library's natives are empty")
        return 1
    classes = sorted({cls for cls, _, _ in table} | {cls for cls, _ in natives})
    originals = {cls: members(args.javap, args.injar, cls) for cls in classes}
    print(f"{len(table)} methods the glue calls, {len(natives)} natives, classes: {' '.join(classes)}")

    with_rules = os.path.join(args.work, "with-keep-rules.jar")
    without_rules = os.path.join(args.work, "without-keep-rules.jar")
    shrink(args, with_rules, args.rules + [args.keep_rules])
    shrink(args, without_rules, args.rules)
    lost_with = check(args, with_rules, table, natives, originals)
    lost_without = check(args, without_rules, table, natives, originals)

    for line in lost_with:
        print(f"FAILED: lost with the keep rules: {line}")
    print(f"without the keep rules, {len(lost_without)} are lost:")
    for line in lost_without:
        print(f"  {line}")
    if not lost_without:
        print("FAILED: everything survives without the keep rules too, so this test shows nothing")
    return 1 if lost_with or not lost_without else 0


if __name__ == "__main__":
    sys.exit(main())
