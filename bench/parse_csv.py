#!/usr/bin/env python3
"""Parse and digest speed, beside Python 3's re, Lua 5.4 and openssl dgst.

Usage: bench/parse_csv.py [BUILD-DIR] [RUNS]
Use a Release build.  Each program times its own parts (start-up and
building the input are not counted); each is run RUNS times (default 3) and
the best time of every part is printed, in seconds.  A command that is not
installed is reported and skipped.

Tokenizing: a 10 MB CSV-like text (one 49-byte line repeated) is split into
its 1,747,624 fields, every field a new string collected in a list/block.
  tovra grammar   parse/all text [any [copy f any non-delim skip (insert tail fields f)]]
  tovra grammar-append   the same with (append fields f): `append` is a
                  function written in the language, one more call per field
  tovra split     parse/all text ",^/"   (the split mode: no script code per field)
  python re       re.findall(r'([^,\\n]*)[,\\n]', text)
  python split    re.split(r'[,\\n]', text)
  lua gmatch      for f in text:gmatch("([^,\\n]*)[,\\n]") do ... end
Target: the grammar faster than Python's re.

Digests: SHA-1 and MD5 of the same 100 MB (the line repeated) by
`checksum/secure` and `checksum/method`, beside `openssl dgst` reading the
same bytes from a file.  Target: within 10% of openssl.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from timing import TOVRA_SECONDS, best_parts

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3

LINE = "alpha,beta,12345,3.14,x,,hello world,2026-12-12\n"
TEN_MB = 10 * 1024 * 1024 // len(LINE)
HUNDRED_MB = 100 * 1024 * 1024 // len(LINE)

TOVRA = """Tovra [Title: "parse and digest benchmark"]
%s
line: "alpha,beta,12345,3.14,x,,hello world,2026-12-12^/"
text: head insert/dup make string! 11000000 line %d
non-delim: complement charset ",^/"
fields: make block! 2000000
t: now/precise
parse/all text [any [copy f any non-delim skip (insert tail fields f)]]
print ["grammar" seconds t length? fields]
fields: make block! 2000000
t: now/precise
parse/all text [any [copy f any non-delim skip (append fields f)]]
print ["grammar-append" seconds t length? fields]
t: now/precise
fields: parse/all text ",^/"
print ["split" seconds t length? fields]
fields: text: none
big: head insert/dup make string! 105000000 line %d
t: now/precise
checksum/secure big
print ["sha1" seconds t]
t: now/precise
checksum/method big 'md5
print ["md5" seconds t]
""" % (TOVRA_SECONDS, TEN_MB, HUNDRED_MB)

PYTHON = """import re, time
text = %r * %d
t = time.perf_counter(); f = re.findall(r'([^,\\n]*)[,\\n]', text)
print("re-findall", time.perf_counter() - t, len(f))
t = time.perf_counter(); f = re.split(r'[,\\n]', text)
print("re-split", time.perf_counter() - t, len(f) - 1)
""" % (LINE, TEN_MB)

LUA = """local text = string.rep("%s", %d)
local t = os.clock()
local fields, n = {}, 0
for f in text:gmatch("([^,\\n]*)[,\\n]") do n = n + 1; fields[n] = f end
print("gmatch", os.clock() - t, n)
""" % (LINE.replace("\n", "\\n"), TEN_MB)


def run(cmd, source, suffix):
    with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False) as f:
        f.write(source)
        path = f.name
    try:
        best, _, failure = best_parts(cmd + [path], runs)
    finally:
        os.unlink(path)
    if failure:
        sys.exit(f"{cmd[0]}: {failure}")
    return best


def openssl_times():
    if not shutil.which("openssl"):
        print("openssl: not installed, skipped")
        return {}
    best = {}
    with tempfile.NamedTemporaryFile("w", delete=False) as f:
        f.write(LINE * HUNDRED_MB)
        path = f.name
    try:
        for alg in ("sha1", "md5"):
            for _ in range(runs):
                t = time.perf_counter()
                subprocess.run(["openssl", "dgst", "-" + alg, path], capture_output=True, check=True)
                best["openssl-" + alg] = min(best.get("openssl-" + alg, 1e9), time.perf_counter() - t)
    finally:
        os.unlink(path)
    return best


def main():
    tovra = os.path.join(build, "tovra-command")
    results = {}
    if os.path.exists(tovra):
        results.update({"tovra-" + k: v for k, v in run([tovra, "-qws"], TOVRA, ".r").items()})
    else:
        print(tovra + ": not built, skipped")
    results.update({"python-" + k: v for k, v in run([sys.executable], PYTHON, ".py").items()})
    lua = shutil.which("lua5.4") or shutil.which("lua")
    if lua:
        results.update({"lua-" + k: v for k, v in run([lua], LUA, ".lua").items()})
    else:
        print("lua: not installed, skipped")
    results.update(openssl_times())
    for k in sorted(results):
        print("%-20s %8.3f s" % (k, results[k]))


main()
