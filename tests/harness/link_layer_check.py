#!/usr/bin/env python3
"""Checks cmake/check_link_layers.py, the build step that refuses a layer
archive needing a symbol only a higher layer defines: on small archives
built for each case from one-line C files.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(ROOT, "cmake", "check_link_layers.py")
CC = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")

# The archives of each case: (rank, name, C source).
CALL_UP = "int upper(void); int lower(void) { return upper(); }"
UPPER = "int upper(void) { return 1; }"
CASES = [
    ("a call down", [(0, "low", UPPER.replace("upper", "lower")),
                     (2, "high", "int lower(void); int up(void) { return lower(); }")], False),
    ("a call up", [(0, "low", CALL_UP), (2, "high", UPPER)], True),
    ("within one layer", [(1, "a", CALL_UP), (1, "b", UPPER)], False),
    ("defined above and in its own layer", [(0, "low", CALL_UP), (0, "beside", UPPER), (2, "high", UPPER)], False),
    ("defined by no archive", [(0, "low", CALL_UP)], False),
    ("a weak reference up", [(0, "low", "extern int upper(void) __attribute__((weak));"
                                        " int lower(void) { return upper ? upper() : 0; }"),
                             (2, "high", UPPER)], False),
]


@unittest.skipUnless(CC and shutil.which("ar") and shutil.which("nm"), "no C compiler, ar or nm")
class LinkLayers(unittest.TestCase):
    def run_case(self, archives, extra=()):
        with tempfile.TemporaryDirectory() as top:
            args = []
            for rank, name, source in archives:
                c, o, a = (os.path.join(top, name + ext) for ext in (".c", ".o", ".a"))
                with open(c, "w") as f:
                    f.write(source + "\n")
                subprocess.run([CC, "-c", c, "-o", o], check=True)
                subprocess.run(["ar", "qc", a, o], check=True)
                args.append("%d:%s" % (rank, a))
            stamp = os.path.join(top, "stamp")
            r = subprocess.run([sys.executable, CHECK, "--stamp", stamp] + list(extra) + args,
                               capture_output=True, text=True)
            return r.returncode, r.stderr, os.path.exists(stamp)

    def test_cases(self):
        for what, archives, refused in CASES:
            with self.subTest(what):
                code, err, stamped = self.run_case(archives)
                self.assertEqual(code != 0, refused, err)
                self.assertEqual(stamped, not refused)
                if refused:
                    self.assertIn("low.a (platform) needs upper", err)
                    self.assertIn("defined only in high.a", err)

    # An archive held to the core interface may not need the core's private
    # symbols; one not held to it, or a public symbol, passes.
    def test_private_core_symbols(self):
        core = (1, "core", "int gc; int pool_for_size(void) { return 1; } int make_block(void) { return 2; }")
        uses_private = (2, "natives", "extern int gc; int f(void) { return gc; }")
        calls_private = (2, "natives", "int pool_for_size(void); int f(void) { return pool_for_size(); }")
        uses_public = (2, "natives", "int make_block(void); int f(void) { return make_block(); }")
        held = ["--interface", "natives.a", "--private", "gc,pool_for_size"]
        for what, archives, extra, refused in [
                ("a private variable", [core, uses_private], held, True),
                ("a private routine", [core, calls_private], held, True),
                ("a public routine", [core, uses_public], held, False),
                ("an archive not held to the interface", [core, uses_private], held[2:], False)]:
            with self.subTest(what):
                code, err, stamped = self.run_case(archives, extra)
                self.assertEqual(code != 0, refused, err)
                self.assertEqual(stamped, not refused)
                if refused:
                    self.assertIn("natives.a needs", err)
                    self.assertIn("private to the core", err)


if __name__ == "__main__":
    unittest.main()
