#!/usr/bin/env python3
"""Checks cmake/check_layers.cmake, the build step that refuses includes
pointing up the layers: on small trees built for each case, and on the real
src/ tree, which must pass.
"""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(ROOT, "cmake", "check_layers.cmake")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")


def run_check(src, top):
    stamp = os.path.join(top, "stamp")
    if os.path.exists(stamp):
        os.remove(stamp)
    r = subprocess.run([CMAKE, "-DTOVRA_SRC=" + src, "-DTOVRA_STAMP=" + stamp, "-P", CHECK],
                       capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr, os.path.exists(stamp)


def make_tree(files, top):
    src = os.path.join(top, "src")
    for rel, text in files.items():
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    return src


# Every layer has a header; each case adds one file that includes another.
BASE = {
    "platform/os.h": "#pragma once\n",
    "kernel/eval.h": "#pragma once\n",
    "types/number.h": '#pragma once\n#include "eval.h"\n',
    "natives/io.h": "#pragma once\n",
    "ports/port.h": "#pragma once\n",
    "host/console.h": "#pragma once\n",
    "editions/edition.h": "#pragma once\n",
}

# (file, include line, refused?)
CASES = [
    ("kernel/a.cpp", '#include "platform/os.h"', False),
    ("kernel/a.cpp", '#include "types/number.h"', False),    # same layer
    ("types/a.cpp", '#include "eval.h"', False),             # found through src/kernel
    ("natives/a.cpp", '#include "ports/port.h"', False),     # same layer
    ("host/a.cpp", '#include "natives/io.h"', False),
    ("editions/a.cpp", '#include "host/console.h"', False),
    ("kernel/a.cpp", '#include "generated.h"', False),       # generated or system: not ours
    ("platform/a.cpp", '#include "kernel/eval.h"', True),
    ("platform/a.cpp", '#include "eval.h"', True),           # found through src/kernel
    ("kernel/a.cpp", '#include "natives/io.h"', True),
    ("types/a.cpp", '#include "../ports/port.h"', True),     # a relative path
    ("ports/a.h", '  #  include "host/console.h"', True),     # spaces in the directive
    ("host/a.cpp", '#include "editions/edition.h"', True),
    ("kernel/a.def", '#include "host/console.h"', True),
]


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tovra-layers-")
        self.n = 0

    def tearDown(self):
        self.tmp.cleanup()

    def check(self, files):
        # A fresh tree per call, inside this test's own directory.
        self.n += 1
        top = os.path.join(self.tmp.name, str(self.n))
        return run_check(make_tree(files, top), top)
    def test_cases(self):
        for rel, line, refused in CASES:
            with self.subTest(file=rel, include=line):
                files = dict(BASE)
                files[rel] = line + "\n"
                code, out, stamped = self.check(files)
                if refused:
                    self.assertNotEqual(code, 0, out)
                    self.assertFalse(stamped)
                    self.assertIn("src/" + rel, out)
                else:
                    self.assertEqual(code, 0, out)
                    self.assertTrue(stamped)

    def test_every_violation_is_listed(self):
        files = dict(BASE)
        files["platform/a.cpp"] = '#include "kernel/eval.h"\n#include "host/console.h"\n'
        files["types/b.cpp"] = '#include "natives/io.h"\n'
        code, out, _ = self.check(files)
        self.assertNotEqual(code, 0)
        for text in ("src/platform/a.cpp (platform) includes src/kernel/eval.h (core)",
                     "src/platform/a.cpp (platform) includes src/host/console.h (host)",
                     "src/types/b.cpp (core) includes src/natives/io.h (natives and ports)"):
            self.assertIn(text, out)

    def test_a_file_outside_the_layers_is_refused(self):
        files = dict(BASE)
        files["misc/a.cpp"] = "int x;\n"
        code, out, _ = self.check(files)
        self.assertNotEqual(code, 0)
        self.assertIn("src/misc/a.cpp", out)

    # natives/ is held to the core interface (cmake/core_interface.cmake):
    # from the core it includes only kernel/core.h, and names none of the
    # memory manager's records nor the core's private routines, reads no raw
    # payload word and writes the evaluator's state only through routines.
    def test_the_core_interface(self):
        base = dict(BASE)
        base["kernel/core.h"] = '#pragma once\n#include "eval.h"\n'
        base["kernel/memory.h"] = "#pragma once\n"
        for text, refused in [
                ('#include "kernel/core.h"\n', False),
                ('#include "kernel/memory.h"\n', True),
                ('#include "eval.h"\n', True),                     # found through src/kernel
                ('#include "types/number.h"\n', True),
                ('#include "kernel/core.h"\nuint32_t n = SER(s)->tail;\n', True),
                ('#include "kernel/core.h"\nContextNode* c;\n', True),
                ('#include "kernel/core.h"\n// SER(s) is not to be used here\n', False),
                ('#include "kernel/core.h"\nuint32_t n = SER_TAIL(s) + VAL_CTX(v);\n', False),
                # a routine the core keeps for itself
                ('#include "kernel/core.h"\nvoid f() { init_scan_state(); }\n', True),
                ('#include "kernel/core.h"\nvoid f() { scan_to_block_of(s); }\n', False),
                # payload words: through the accessors only
                ('#include "kernel/core.h"\nuint32_t i = v->w2;\n', True),
                ('#include "kernel/core.h"\nvoid f(Cell& c) { c.w1 = 0; }\n', True),
                ('#include "kernel/core.h"\nuint32_t i = VAL_INDEX(v) + a.w12;\n', False),
                # the evaluator's state is read, and written through routines
                ('#include "kernel/core.h"\nvoid f() { ev.trace = true; }\n', True),
                ('#include "kernel/core.h"\nvoid f() { ev.pos.idx++; }\n', True),
                ('#include "kernel/core.h"\nvoid f() { ++ev.evals; }\n', True),
                ('#include "kernel/core.h"\nbool f() { return ev.trace == true; }\n', False),
                ('#include "kernel/core.h"\nvoid f() { set_trace_steps(true); prev.x = 1; }\n', False)]:
            with self.subTest(text=text):
                files = dict(base)
                files["natives/a.cpp"] = text
                code, out, stamped = self.check(files)
                self.assertEqual(code != 0, refused, out)
                self.assertEqual(stamped, not refused)
                if refused:
                    self.assertIn("src/natives/a.cpp", out)
        # The host is held too, the last layer to be.
        files = dict(base)
        files["host/a.cpp"] = '#include "kernel/memory.h"\nSeriesNode* s;\n'
        code, out, _ = self.check(files)
        self.assertNotEqual(code, 0, out)
        self.assertIn("src/host/a.cpp", out)

    def test_the_source_tree_passes(self):
        code, out, _ = run_check(os.path.join(ROOT, "src"), self.tmp.name)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
