#!/usr/bin/env python3
"""The oracle scheme against a recording client library.

No Oracle client is installed here, so this builds tests/db/oracle_recorder.c
as libclntsh.so in a fresh directory, puts that directory on the library
path (the interpreter opens the client by name at first use) and runs
tests/db/data/oracle.r as a script test, which prints the calls the library
recorded.  Skipped (77) when no C compiler is installed.

Usage: oracle_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    opts = ap.parse_args()
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        lib = os.path.join(tmp, "libclntsh.so")
        subprocess.run([cc, "-shared", "-fPIC", "-O1", "-o", lib, os.path.join(HERE, "oracle_recorder.c")],
                       check=True)
        env = dict(os.environ)
        env["LD_LIBRARY_PATH"] = tmp + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
        env["ORACLE_RECORDER_LOG"] = os.path.join(tmp, "calls.log")
        runner = os.path.join(os.path.dirname(HERE), "run-script-test")
        r = subprocess.run([sys.executable, runner, "--bin-dir", opts.bin_dir,
                            os.path.join(HERE, "data", "oracle.r")], env=env)
        return r.returncode


if __name__ == "__main__":
    sys.exit(main())
