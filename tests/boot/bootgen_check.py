#!/usr/bin/env python3
"""The boot block generator refuses malformed boot sources.

Usage: bootgen_check.py BOOTGEN SOURCE-ROOT
Runs bootgen on the real sources (must pass, and both generated blocks must
inflate to their stated lengths, the second without documentation strings),
then on copies with one fault each (must fail, naming the fault).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

bootgen, root = sys.argv[1], sys.argv[2]
boot = os.path.join(root, "src", "boot")
kernel = os.path.join(root, "src", "kernel")
SECTIONS = [["actions.r"], ["natives.r"], ["base-core.r", "base-series.r", "base-files.r"],
            ["system.r"], ["words.r"], ["texts.r"], ["init.r"], ["start.r"]]
failures = []


def run(src_dir, out_dir, actions_def, errors_def):
    cmd = [bootgen, "--out", out_dir, "--actions-def", actions_def, "--errors-def", errors_def]
    for n, files in enumerate(SECTIONS):
        cmd += ["--section", str(n)] + [os.path.join(src_dir, f) for f in files]
    return subprocess.run(cmd, capture_output=True, text=True)


def blocks(header):
    text = open(header).read()
    out = {}
    for name, body in re.findall(r"unsigned char (\w+)\[\d+\] = \{(.*?)\};", text, re.S):
        out[name] = bytes(int(x) for x in body.replace("\n", "").split(",") if x.strip())
    return out


with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "gen")
    os.mkdir(out)
    r = run(boot, out, os.path.join(kernel, "actions.def"), os.path.join(kernel, "errors.def"))
    if r.returncode != 0:
        failures.append("real sources rejected: " + r.stderr.strip())
    else:
        for name, data in blocks(os.path.join(out, "boot_block.h")).items():
            length = int.from_bytes(data[-4:], "little")
            text = zlib.decompress(data[:-4])
            if len(text) != length:
                failures.append(f"{name}: trailer says {length}, stream gives {len(text)}")
            has_docs = b'"Returns the result of adding two values."' in text
            if has_docs != (name == "boot_block_docs"):
                failures.append(f"{name}: documentation strings {'present' if has_docs else 'missing'}")
            if b'"Infix:  %r (%s)"' not in text or b'"Tovra - Security Violation"' not in text:
                failures.append(f"{name}: texts lost")
        table = open(os.path.join(out, "native_table.cpp")).read()
        if "N_new_lineq," not in table or "N_to_tovra_file," not in table:
            failures.append("native table lacks expected routine names")
        # The counts are counted from the sources, and the table keeps their order.
        natives = re.findall(r"^([\w?~*!+=-]+): native \[", open(os.path.join(boot, "natives.r")).read(), re.M)
        if f"core_native_count = {len(natives)};" not in table:
            failures.append(f"core_native_count is not the {len(natives)} natives of natives.r")
        routines = re.findall(r"^    (N_\w+),$", table, re.M)
        if len(routines) != len(natives) or routines[0] != "N_" + natives[0] or routines[-1] != "N_" + natives[-1].replace("-", "_").replace("?", "q"):
            failures.append("native table is not in natives.r order")

    def broken(label, fname, change, expect, defs=None):
        d = os.path.join(tmp, label)
        shutil.copytree(boot, d)
        kd = os.path.join(tmp, label + "-kernel")
        shutil.copytree(kernel, kd)
        target = os.path.join(kd if defs else d, fname)
        text = open(target).read()
        new = change(text)
        if new == text:
            failures.append(f"{label}: the fault was not applied")
            return
        open(target, "w").write(new)
        o = os.path.join(tmp, label + "-out")
        os.mkdir(o)
        r = run(d, o, os.path.join(kd, "actions.def"), os.path.join(kd, "errors.def"))
        if r.returncode == 0 or expect not in r.stderr:
            failures.append(f"{label}: expected failure with '{expect}', got {r.returncode}: {r.stderr.strip()}")

    broken("missing-action", "actions.r",
           lambda t: re.sub(r"negate: action \[.*?\n\]\n", "", t, count=1, flags=re.S), "action 21 is complement")
    broken("action-order", "actions.r",
           lambda t: t.replace("odd?: action", "tmp-x: action").replace("even?: action", "odd?: action")
           .replace("tmp-x: action", "even?: action"), "action 25")
    broken("extra-action", "actions.r", lambda t: t.replace('infix "+" add', 'extra: action [a]\ninfix "+" add'),
           "actions, actions.def lists")
    broken("actions-def-drift", "actions.def",
           lambda t: t.replace('PORT_ACT(65, INIT, "init")', 'ACT(65, INIT, "init")'),
           "actions, actions.def lists", defs=True)
    broken("operator-action", "actions.r", lambda t: t.replace('infix "!=" not-equal?', 'infix "!=" unequal?'),
           "names no action: unequal?")
    broken("twice-native", "natives.r", lambda t: t + "\nsine: native [a]\n", "native sine is defined twice")
    broken("word-not-word", "words.r", lambda t: t.replace(" julian ", ' "julian" ', 1), "must be words")
    broken("text-not-text", "texts.r", lambda t: t.replace('"delete: "', "[delete]", 1),
           "strings or set-words")
    broken("error-order", "system.r",
           lambda t: t.replace('overflow: "Math or number overflow"\n            positive: "Positive number required"',
                               'positive: "Positive number required"\n            overflow: "Math or number overflow"'),
           "errors.def")
    broken("errors-def-drift", "errors.def",
           lambda t: t.replace('ERR(904, BAD_INTERNAL, "bad-internal")\n', ""), "lists", defs=True)
    broken("unbalanced", "base-core.r", lambda t: t.replace("zero: 0", "zero: [0"), "bracket")

if failures:
    print("FAIL bootgen_check")
    for f in failures:
        print("  " + f)
    sys.exit(1)
print("ok bootgen_check")
