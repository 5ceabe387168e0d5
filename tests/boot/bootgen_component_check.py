#!/usr/bin/env python3
"""bootgen's component mode: the routine table follows the script's `native`
lines, and the component's record names the script's image and the table
(and the init routine given); a script without a header is refused.  A
component of several files is their text joined in order (the image
bootimage makes of it, which the runtime loads, is the image of that text),
its routine table follows the natives of all of them, and a later file that
carries a header or leaves a block open is refused.

Usage: bootgen_component_check.py BOOTGEN BOOTIMAGE SOURCE-ROOT
"""
import os
import re
import subprocess
import sys
import tempfile

bootgen, bootimage, root = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def generate(name, paths, out, init=None):
    if isinstance(paths, str):
        paths = [paths]
    extra = ["--init", init] if init else []
    return subprocess.run([bootgen, "--component", name, *extra, "--out", out, *paths],
                          capture_output=True, text=True)


def image(out, name, paths):
    """The image bootimage makes of a component of these files: the script
    as the runtime loads it (None when bootimage refuses it)."""
    if isinstance(paths, str):
        paths = [paths]
    where = os.path.join(out, "image-" + name)
    os.makedirs(where, exist_ok=True)
    r = subprocess.run([bootimage, "--out", where, "--component", name, *paths], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"{name}: bootimage failed: {r.stderr.strip()}")
        return None
    cpp = open(os.path.join(where, "boot_images.cpp")).read()
    return re.search(r"comp_%s_image\[\d+\] = \{(.*?)\};" % name, cpp, re.S).group(1)


def image_of_text(out, name, text):
    path = os.path.join(out, name + "-whole.r")
    open(path, "wb").write(text)
    return image(out, name, path)


with tempfile.TemporaryDirectory() as tmp:
    for name, init in [("shell", "shell_component_init"), ("mezz", None)]:
        src = os.path.join(root, "src", "boot", f"comp-{name}.r")
        r = generate(name, src, tmp, init)
        if r.returncode != 0:
            failures.append(f"{name}: bootgen failed: {r.stderr.strip()}")
            continue
        header = open(os.path.join(tmp, f"comp_{name}.h")).read()
        if image(tmp, name, src) is None:
            failures.append(f"{name}: the script makes no image")
        natives = re.findall(r"^([\w?!-]+): native \[", open(src).read(), re.M)
        table = re.search(r"comp_%s_natives\[\] = \{(.*?)\};" % name, header).group(1)
        want = ", ".join("N_" + n.replace("-", "_").replace("?", "q") for n in natives) or "nullptr"
        if table != want or f"NATIVE_COUNT = {len(natives)} " not in header:
            failures.append(f"{name}: routine table {table!r}, expected {want!r}")
        record = (f"comp_{name}_component = {{\n    sizeof comp_{name}_image, COMP_{name.upper()}_NATIVE_COUNT, "
                  f"comp_{name}_image, comp_{name}_natives, {init or 'nullptr'},\n}};")
        if record not in header or (init and f"bool {init}();" not in header):
            failures.append(f"{name}: the component record is not the script's image, table and init")

    # A component of three files, the middle one without a final line end.
    files = {
        "a.r": "Tovra [Title: \"parts\"]\na: native [\"first\"]\n",
        "b.r": "; the second part\nb: 2",
        "c.r": "c-d: native [x]\n",
    }
    paths = []
    for fname, text in files.items():
        paths.append(os.path.join(tmp, fname))
        open(paths[-1], "w").write(text)
    r = generate("parts", paths, tmp)
    if r.returncode != 0:
        failures.append(f"parts: bootgen failed: {r.stderr.strip()}")
    else:
        header = open(os.path.join(tmp, "comp_parts.h")).read()
        joined = image(tmp, "parts", paths)
        if joined is None or joined != image_of_text(tmp, "parts", (files["a.r"] + files["b.r"] + "\n" + files["c.r"]).encode()):
            failures.append("parts: the image is not that of the files joined in order")
        # The comparison tells texts apart: the same files in another order
        # make another image.
        if joined is not None and joined == image_of_text(tmp, "parts", (files["a.r"] + files["c.r"] + files["b.r"] + "\n").encode()):
            failures.append("parts: the image does not tell the orders apart")
        if "comp_parts_natives[] = {N_a, N_c_d};" not in header or "NATIVE_COUNT = 2 " not in header:
            failures.append("parts: routine table is not the natives of all the files in order")
    for label, second in [("header in a later file", "tovra [Title: \"again\"]\nb: 2\n"),
                          ("block open across files", "b: [\n"),
                          ("block closed in a later file", "]\n")]:
        open(paths[1], "w").write(second)
        if generate("parts", paths, tmp).returncode == 0:
            failures.append(f"{label}: accepted")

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
