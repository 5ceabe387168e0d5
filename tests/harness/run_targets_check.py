#!/usr/bin/env python3
"""Checks that `make run` builds only what it runs: on a fresh configure,
Ninja lists every command that building the run target's target (as make -n
prints it) takes, and the programs those link must be the edition started and the generators
its build runs (bootgen, bootimage): no test program, no other edition,
packager or stub.  For the default edition and for EDITION=view.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
TOOLS = {"bootgen", "bootimage"}


class RunTargets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("make") or not shutil.which("ninja"):
            raise unittest.SkipTest("make or ninja not installed")
        cls.build = tempfile.mkdtemp(prefix="tovra-run-targets-")
        r = subprocess.run([CMAKE, "-S", ROOT, "-B", cls.build, "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=Release"], capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise AssertionError("configure failed:\n" + r.stdout + r.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build, ignore_errors=True)

    # The build command of the run target, as make would run it.
    def build_command(self, *make_args):
        r = subprocess.run(["make", "-n", "-C", ROOT, "run", "BUILD_DIR=" + self.build, *make_args],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        builds = [l for l in r.stdout.splitlines() if l.startswith("cmake --build")]
        self.assertEqual(len(builds), 1, r.stdout)
        return shlex.split(builds[0])

    # What a build of that target from nothing links.  (A dry run would stop
    # at the glob check that re-runs CMake.)
    def linked_programs(self, command):
        self.assertIn("--target", command)
        target = command[command.index("--target") + 1]
        r = subprocess.run(["ninja", "-C", self.build, "-t", "commands", target],
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"tests/", "a test target among the commands")
        outputs = re.findall(r" -o (\S+)", r.stdout)
        return {o for o in outputs if not re.search(r"\.(o|a|so)$", o)}

    def test_default_edition(self):
        self.assertEqual(self.linked_programs(self.build_command()), TOOLS | {"tovra-command"})

    def test_named_edition(self):
        self.assertEqual(self.linked_programs(self.build_command("EDITION=view")), TOOLS | {"tovra-view"})


if __name__ == "__main__":
    unittest.main()
