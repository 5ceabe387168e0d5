#!/usr/bin/env python3
"""Checks the script test runner against a stand-in interpreter.

The stand-in prints what the environment tells it to (FAKE_OUT, with \\n for
line breaks), then `args:` and its arguments when FAKE_ARGS is set, then what
it read from standard input when FAKE_STDIN is set, and exits with FAKE_EXIT
(or dies of signal FAKE_SIGNAL).  With FAKE_CHILD it first leaves a process
running in the background, as a test's stand-in peer, and writes its number
to that file.
"""

import contextlib
import importlib.machinery
import importlib.util
import io
import os
import sys
import tempfile
import textwrap
import time
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "run-script-test")

_loader = importlib.machinery.SourceFileLoader("run_script_test", RUNNER)
_spec = importlib.util.spec_from_loader("run_script_test", _loader)
runner = importlib.util.module_from_spec(_spec)
_loader.exec_module(runner)

sys.path.insert(0, HERE)
import failing_alloc  # noqa: E402

FAKE = textwrap.dedent("""\
    #!/bin/sh
    printf '%b' "$FAKE_OUT"
    if [ -n "$FAKE_ARGS" ]; then (IFS='|'; printf 'args: %s\\n' "$*"); fi
    if [ -n "$FAKE_STDIN" ]; then printf 'stdin: '; cat; fi
    if [ -n "$FAKE_CHILD" ]; then sleep 300 >/dev/null 2>&1 </dev/null & echo $! > "$FAKE_CHILD"; fi
    if [ -n "$FAKE_HOME" ]; then
      if [ -z "$(ls -A "$HOME")" ]; then echo "home-empty: True"; else echo "home-empty: False"; fi
    fi
    if [ -n "$FAKE_SLEEP" ]; then sleep "$FAKE_SLEEP"; fi
    if [ -n "$FAKE_SIGNAL" ]; then kill -"$FAKE_SIGNAL" $$; fi
    exit "${FAKE_EXIT:-0}"
    """)


class Runner(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        for name in ("tovra-command", "tovra-pro"):
            path = os.path.join(self.dir, name)
            with open(path, "w") as f:
                f.write(FAKE)
            os.chmod(path, 0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def run_runner(self, args, env, cwd=None):
        """Runs the runner in this process: answers its exit status and output."""
        out = io.StringIO()
        old_cwd = os.getcwd()
        clean = {k: v for k, v in os.environ.items()
                 if not k.startswith("FAKE_") and k not in ("TOVRA_GC_TORTURE", "TOVRA_TEST_TIMEOUT")}
        clean.update({k: str(v) for k, v in env.items()})
        try:
            if cwd:
                os.chdir(cwd)
            with mock.patch.dict(os.environ, clean, clear=True), \
                 mock.patch.object(sys, "argv", ["run-script-test"] + args), \
                 contextlib.redirect_stdout(out):
                try:
                    rc = runner.main()
                except SystemExit as e:
                    rc = e.code if isinstance(e.code, int) else 1
        finally:
            os.chdir(old_cwd)
        return rc, out.getvalue()

    def run_test(self, script, **env):
        path = os.path.join(self.dir, "t.r")
        with open(path, "w") as f:
            f.write(textwrap.dedent(script))
        return self.run_runner(["--bin-dir", self.dir, path], env)

    def test_expectations_in_order(self):
        script = """\
            Tovra [Title: "t"]
            print 1 ;== one
            ;== two
            print "a;b" ;== three
            x: {multi ;== not an expectation
            line} ;== four
            ; a plain comment
            ;==
            """
        rc, out = self.run_test(script, FAKE_OUT="one\\ntwo\\nthree\\nfour\\n\\n")
        self.assertEqual(rc, 0, out)

    def test_mismatch_shows_a_diff(self):
        rc, out = self.run_test("print 1 ;== 1\nprint 2 ;== 2\n", FAKE_OUT="1\\n3\\n")
        self.assertEqual(rc, 1)
        self.assertIn("-2", out)
        self.assertIn("+3", out)
        self.assertIn("--- expected", out)

    def test_extra_and_missing_output_fail(self):
        self.assertEqual(self.run_test("print 1 ;== 1\n", FAKE_OUT="1\\n2\\n")[0], 1)
        self.assertEqual(self.run_test("print 1 ;== 1\n;== 2\n", FAKE_OUT="1\\n")[0], 1)
        self.assertEqual(self.run_test("print 1\n", FAKE_OUT="x")[0], 1)
        self.assertEqual(self.run_test("print 1\n")[0], 0)

    def test_last_line_without_newline(self):
        self.assertEqual(self.run_test("prin 1 ;== 1\n", FAKE_OUT="1")[0], 0)

    def test_exit_code(self):
        self.assertEqual(self.run_test("quit\n", FAKE_EXIT=3)[0], 1)
        self.assertEqual(self.run_test(";; exit: 3\nquit\n", FAKE_EXIT=3)[0], 0)
        rc, out = self.run_test(";; exit: 3\nquit\n", FAKE_EXIT=0)
        self.assertEqual(rc, 1)
        self.assertIn("exit code 0, expected 3", out)

    def test_error_directive(self):
        script = ";; error: script/invalid-arg\nfoo ;== ** Script Error: bad\n"
        self.assertEqual(self.run_test(script, FAKE_OUT="** Script Error: bad\\n", FAKE_EXIT=1)[0], 0)
        # Wrong exit code, or a report of another category, fails.
        self.assertEqual(self.run_test(script, FAKE_OUT="** Script Error: bad\\n", FAKE_EXIT=0)[0], 1)
        script = ";; error: math/zero-divide\nfoo ;== ** Script Error: bad\n"
        rc, out = self.run_test(script, FAKE_OUT="** Script Error: bad\\n", FAKE_EXIT=1)
        self.assertEqual(rc, 1)
        self.assertIn("** Math Error", out)

    def test_args_and_stdin(self):
        script = f"""\
            ;; args: a "b c" d
            ;; stdin: first
            ;; stdin: second
            x ;== args: -qws|--do|do %"{runner.PRELUDE}"|{os.path.join(self.dir, 't.r')}|a|b c|d
            ;== stdin: first
            ;== second
            """
        rc, out = self.run_test(script, FAKE_ARGS=1, FAKE_STDIN=1)
        self.assertEqual(rc, 0, out)

    def test_no_stdin_means_empty_input(self):
        rc, out = self.run_test("x ;== stdin: \n", FAKE_STDIN=1, FAKE_OUT="")
        # The stand-in writes "stdin: " with nothing after it and no newline.
        self.assertEqual(rc, 0, out)

    def test_private_home(self):
        rc, out = self.run_test("x ;== home-empty: True\n", FAKE_HOME=1)
        self.assertEqual(rc, 0, out)

    def test_relative_bin_dir(self):
        with open(os.path.join(self.dir, "t.r"), "w") as f:
            f.write("x ;== ok\n")
        rc, out = self.run_runner(["--bin-dir", ".", "t.r"], {"FAKE_OUT": "ok\\n"}, cwd=self.dir)
        self.assertEqual(rc, 0, out)

    def test_edition_directive_picks_the_binary(self):
        os.remove(os.path.join(self.dir, "tovra-command"))
        self.assertEqual(self.run_test(";; edition: tovra-pro\nx\n")[0], 0)
        rc, out = self.run_test("x\n")
        self.assertEqual(rc, 1)
        self.assertIn("no executable", out)

    def test_skip_under_torture_only(self):
        script = ";; skip-torture\nx ;== 1\n"
        self.assertEqual(self.run_test(script, FAKE_OUT="1\\n")[0], 0)
        self.assertEqual(self.run_test(script, TOVRA_GC_TORTURE=1)[0], 77)
        self.assertEqual(self.run_test("x ;== 1\n", FAKE_OUT="1\\n", TOVRA_GC_TORTURE=1)[0], 0)

    def test_timeout_directive_gives_more_time(self):
        rc, out = self.run_test("x\n", FAKE_SLEEP="2", TOVRA_TEST_TIMEOUT="1")
        self.assertEqual(rc, 1)
        self.assertIn("timed out", out)
        self.assertEqual(self.run_test(";; timeout: 30\nx\n", FAKE_SLEEP="2", TOVRA_TEST_TIMEOUT="1")[0], 0)

    def test_crash_is_reported(self):
        rc, out = self.run_test("x\n", FAKE_SIGNAL=6)
        self.assertEqual(rc, 1)
        self.assertIn("killed by signal 6", out)

    def test_bad_directive(self):
        rc, out = self.run_test(";; exit: three\nx\n")
        self.assertNotEqual(rc, 0)
        # An expected error is named by type/id, not by its number.
        for bad in ("305", "script", "nothing/invalid-arg", "script/"):
            rc, out = self.run_test(f";; error: {bad}\nx\n", FAKE_EXIT=1)
            self.assertNotEqual(rc, 0, bad)

    def test_nothing_started_outlives_a_run(self):
        """However a run ends, what it left in the background is killed: by
        the test runner and by the failing-allocation runner alike."""
        child = os.path.join(self.dir, "child.pid")
        path = os.path.join(self.dir, "t.r")
        with open(path, "w") as f:
            f.write("x ;== 1\n")
        cases = [
            ("time-out", {"FAKE_SLEEP": "60", "TOVRA_TEST_TIMEOUT": "1"}),
            ("failure", {"FAKE_EXIT": "1"}),
            ("signal", {"FAKE_SIGNAL": "9"}),
            ("pass", {"FAKE_OUT": "1\\n"}),
        ]
        for name, env in cases:
            for via in ("run-script-test", "failing_alloc"):
                with self.subTest(case=name, via=via):
                    if os.path.exists(child):
                        os.remove(child)
                    env = dict(env, FAKE_CHILD=child)
                    start = time.time()
                    if via == "run-script-test":
                        rc, out = self.run_runner(["--bin-dir", self.dir, path], env)
                        self.assertEqual(rc, 0 if name == "pass" else 1, out)
                    else:
                        with mock.patch.dict(os.environ, env):
                            r = failing_alloc.Run(path, runner.parse_test(path), os.path.join(self.dir, "tovra-command"),
                                                  5, 1).go()
                        self.assertEqual(r.timed_out, name == "time-out")
                    self.assertLess(time.time() - start, 30)
                    with open(child) as f:
                        pid = int(f.read())
                    end = time.time() + 10
                    while alive(pid) and time.time() < end:
                        time.sleep(0.05)
                    self.assertFalse(alive(pid), "the background process %d still runs" % pid)


def alive(pid):
    """Whether the process runs (a zombie waiting for its reaper does not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0] not in ("Z", "X")
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
