#!/usr/bin/env python3
"""Checks cmake/check_stub.cmake, the build step that lets a packager carry
a stub only when the stub holds the encap marker exactly once: on small
binary files made for each case.
"""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(ROOT, "cmake", "check_stub.cmake")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
MARKER = b"$$ENCAP$$\0"


class StubCheck(unittest.TestCase):
    def run_on(self, data):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "stub.bin")
            with open(path, "wb") as f:
                f.write(data)
            r = subprocess.run([CMAKE, "-DTOVRA_STUB=" + path, "-P", CHECK], capture_output=True, text=True)
            return r.returncode, r.stdout + r.stderr

    def test_cases(self):
        filler = bytes(range(256)) * 8
        cases = [
            # content, passes
            (filler + MARKER + b"3.1" + bytes(35) + filler, True),
            (MARKER + filler, True),
            (filler, False),                                        # none
            (filler + MARKER + filler + MARKER, False),             # a second record
            (filler + b"\x01$$ENCAP$$$$ENCAP$$\0" + filler, False), # two in one run of text
            (filler + b"x$$ENCAP$$ in a message\0" + MARKER, False),  # a literal elsewhere
        ]
        for data, ok in cases:
            rc, out = self.run_on(data)
            self.assertEqual(rc == 0, ok, out)
            if not ok:
                self.assertIn("not once", out)


if __name__ == "__main__":
    unittest.main()
