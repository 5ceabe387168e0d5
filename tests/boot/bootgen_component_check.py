#!/usr/bin/env python3
"""bootgen's component mode: the script goes in whole and the routine table
follows its `native` lines; a script without a header is refused.

Usage: bootgen_component_check.py BOOTGEN SOURCE-ROOT
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

bootgen, root = sys.argv[1], sys.argv[2]
failures = []


def generate(name, path, out):
    return subprocess.run([bootgen, "--component", name, "--out", out, path], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as tmp:
    for name in ["shell", "mezz"]:
        src = os.path.join(root, "src", "boot", f"comp-{name}.r")
        r = generate(name, src, tmp)
        if r.returncode != 0:
            failures.append(f"{name}: bootgen failed: {r.stderr.strip()}")
            continue
        header = open(os.path.join(tmp, f"comp_{name}.h")).read()
        body = re.search(r"unsigned char comp_%s_script\[\d+\] = \{(.*?)\};" % name, header, re.S).group(1)
        data = bytes(int(x) for x in body.replace("\n", "").split(",") if x.strip())
        text = zlib.decompress(data[:-4])
        if struct.unpack("<I", data[-4:])[0] != len(text) or text != open(src, "rb").read():
            failures.append(f"{name}: the stored script is not the source")
        natives = re.findall(r"^([\w?!-]+): native \[", open(src).read(), re.M)
        table = re.search(r"comp_%s_natives\[\] = \{(.*?)\};" % name, header).group(1)
        want = ", ".join("N_" + n.replace("-", "_").replace("?", "q") for n in natives) or "nullptr"
        if table != want or f"NATIVE_COUNT = {len(natives)} " not in header:
            failures.append(f"{name}: routine table {table!r}, expected {want!r}")

    bad = os.path.join(tmp, "bad.r")
    for label, text in [("no header", "x: 1\n"), ("unbalanced", "Tovra [Title: \"t\"]\nx: native [\n")]:
        open(bad, "w").write(text)
        if generate("bad", bad, tmp).returncode == 0:
            failures.append(f"{label}: accepted")

if failures:
    print("FAIL bootgen_component_check")
    for f in failures:
        print("  " + f)
    sys.exit(1)
print("ok bootgen_component_check")
