#!/usr/bin/env python3
"""Runs the script tests with one allocation made to fail.

A checked build (Debug, such as the sanitizer build) reads
TOVRA_FAIL_ALLOC_AT=N and fails its Nth data allocation with the no-memory
error, as a full heap would.  The test's output then differs from what it
expects, and that is not judged; how the run ends is.  A run passes when

  - it ends by itself within the time limit, not by a signal;
  - its exit code is the one the test expects, 0, or 1 (an error no script
    caught ends a run with 1), 77 (the test skipped itself: a check such
    as `exists?` answers false on any error, out of memory included), or
    100 with the out-of-memory fatal text (a failure during start-up,
    before errors can be raised);
  - standard error holds no sanitizer report, no broken invariant and no
    other fatal error.

Load tests see TOVRA_TEST_SHORT=1 and run a short count: what is
checked is how a failure ends, not the load.

So a failure at any point may be reported, or caught by the script, but
never crashes or leaves damage behind.  In this mode the interpreter also
collects at exit, which marks everything left: a context or series the
error left damaged is fatal there even when the script never touches it
again.

Where to fail: each test is first run counting its allocations
(TOVRA_FAIL_ALLOC_AT=count); it is then failed at --points places spread
evenly over the allocations it makes after start-up, from an offset of its
own (taken from its name), so a rerun tries the same places and different
tests try different phases.  Start-up is tried at --boot-points places with
an empty script, from the booted-heap image and again booting cold.
--sites instead fails, once in the whole run, the first allocation made
from each chain of callers (the ten frames above the allocator), so every
place that allocates is tried; --every S fails every Sth allocation (slow;
for hunting faults in a few files).

Usage: failing_alloc.py [--bin-dir DIR] [--points N] [--boot-points N]
                        [--sites | --every S] [--jobs N] [--timeout S] [FILE.r ...]
With no files, every script test under tests/ is run.  The closing line is
"failing-alloc: N passed, M failed"; the exit status is 0 when none failed.
"""

import argparse
import concurrent.futures
import importlib.machinery
import importlib.util
import os
import re
import sys
import tempfile
import zlib

# The exit code with which a script test skips itself (ctest SKIP_RETURN_CODE).
SKIP_CODE = 77

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)

_loader = importlib.machinery.SourceFileLoader("run_script_test", os.path.join(TESTS, "run-script-test"))
_spec = importlib.util.spec_from_loader("run_script_test", _loader)
runner = importlib.util.module_from_spec(_spec)
_loader.exec_module(runner)

COUNT_LINE = re.compile(r"^tovra: (\d+) allocations$", re.M)
SITE_LINE = re.compile(r"^tovra: site (\w+) first at (\d+)$", re.M)
FAILED_LINE = "fails as asked"
OOM_FATAL = "TOVRA Internal Error: Not enough memory"
BAD_SIGNS = [
    ("sanitizer report", re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error: ")),
    ("broken invariant", re.compile(r"Broken invariant")),
    ("fatal error", re.compile(r"TOVRA Internal Error: (?!Not enough memory)")),
    ("C++ termination", re.compile(r"terminate called|std::bad_alloc")),
]


def script_tests():
    """The script tests, chosen as tests/CMakeLists.txt chooses them."""
    found = []
    for root, dirs, files in os.walk(TESTS):
        dirs.sort()
        rel = os.path.relpath(root, TESTS)
        parts = [] if rel == "." else rel.split(os.sep)
        if "data" in parts or "corpus" in parts or (parts and parts[0] == "fuzz"):
            continue
        found += [os.path.join(root, f) for f in sorted(files) if f.endswith(".r")]
    return found


class Run:
    """One run of a test file, with the allocation to fail (None: count)."""

    def __init__(self, path, spec, binary, fail_at, timeout, mode="count", extra_env=None):
        self.path, self.spec, self.binary = path, spec, binary
        self.fail_at, self.timeout, self.mode = fail_at, timeout, mode
        self.extra_env = extra_env or {}
        self.code = None
        self.out = self.err = ""
        self.timed_out = False

    def go(self):
        with tempfile.TemporaryDirectory(prefix="tovra-failalloc-") as home:
            env = runner.test_environment(home)
            env["TOVRA_FAIL_ALLOC_AT"] = self.mode if self.fail_at is None else str(self.fail_at)
            env.pop("TOVRA_GC_TORTURE", None)
            # The interpreter drops TOVRA_FAIL_ALLOC_AT from its environment
            # at start, so its children allocate normally; load tests read
            # this instead and run a short count.
            env["TOVRA_TEST_SHORT"] = "1"
            env.update(self.extra_env)
            # In a session of its own, killed at the end: what the test
            # started in the background is gone however the run ended.
            ended = runner.run_alone(runner.test_command(self.binary, self.path, self.spec), self.spec.stdin,
                                     home, env, self.timeout)
            self.code, self.timed_out = ended.code, ended.timed_out
            self.out = ended.out.decode("utf-8", "replace")
            self.err = ended.err.decode("utf-8", "replace")
        return self

    def allocations(self):
        counts = COUNT_LINE.findall(self.err)
        return int(counts[-1]) if counts else None

    def sites(self):
        """(site, number of its first allocation) of a run in sites mode."""
        return [(k, int(n)) for k, n in SITE_LINE.findall(self.err)]

    def problems(self):
        """What is wrong with how a failing run ended (empty: nothing)."""
        found = []
        if self.timed_out:
            found.append(f"timed out after {self.timeout:g} s")
        elif self.code < 0:
            found.append(f"killed by signal {-self.code}")
        elif self.code == 100:
            if OOM_FATAL not in self.err:
                found.append("exit code 100 without the out-of-memory fatal text")
        elif self.code not in (0, 1, SKIP_CODE, self.spec.exit_code):
            found.append(f"exit code {self.code}")
        for name, pattern in BAD_SIGNS:
            if pattern.search(self.err):
                found.append(name)
        return found


def spread(first, last, points, seed):
    """Up to `points` allocation numbers in first..last, evenly spaced from
    an offset that depends on the seed."""
    if last < first:
        return []
    span = last - first + 1
    points = min(points, span)
    step = span / points
    offset = (seed % 1000) / 1000 * step
    return sorted({first + int(offset + i * step) for i in range(points)})


def main():
    sys.stdout.reconfigure(line_buffering=True)
    ap = argparse.ArgumentParser(description="Script tests with one allocation failing.")
    ap.add_argument("--bin-dir", default=os.environ.get("TOVRA_BIN_DIR", "build-asan"))
    ap.add_argument("--points", type=int, default=3, help="failing runs per test")
    ap.add_argument("--boot-points", type=int, default=12, help="failing runs over start-up")
    ap.add_argument("--every", type=int, default=0, help="fail every Sth allocation instead")
    ap.add_argument("--sites", action="store_true",
                    help="fail the first allocation of each chain of callers instead")
    ap.add_argument("--absorbed", action="store_true",
                    help="list the runs that failed an allocation yet gave the expected output and exit 0")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=float, default=float(os.environ.get("TOVRA_TEST_TIMEOUT", "0")) or 300)
    ap.add_argument("files", nargs="*")
    opts = ap.parse_args()

    files = [os.path.abspath(f) for f in opts.files] or script_tests()
    specs = {f: runner.parse_test(f) for f in files}
    binary_of = lambda spec: os.path.abspath(os.path.join(opts.bin_dir, spec.edition))
    for f, spec in specs.items():
        if not os.access(binary_of(spec), os.X_OK):
            print(f"failing-alloc: no executable {binary_of(spec)}")
            print("failing-alloc: 0 passed, 1 failed")
            return 1

    with tempfile.TemporaryDirectory(prefix="tovra-failalloc-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        # Start-up: the allocations of an empty script, per edition used.
        empty = os.path.join(scratch, "empty.r")
        with open(empty, "w") as f:
            f.write("Tovra [Title: \"start-up only\"]\nprint \"done\"\n")
        empty_spec = runner.TestSpec()
        mode = "sites" if opts.sites else "count"
        boot = {}
        seen = set()
        runs = []
        for edition in sorted({s.edition for s in specs.values()}):
            empty_spec.edition = edition
            booted = Run(empty, empty_spec, binary_of(empty_spec), None, opts.timeout, mode).go()
            boot[edition] = booted.allocations()
            if opts.sites and edition == "tovra-command":
                for site, n in booted.sites():
                    seen.add(site)
                    if not opts.files:
                        runs.append(Run(empty, booted.spec, booted.binary, n, opts.timeout))
            if boot[edition] is None:
                print(f"failing-alloc: {edition} reports no allocation count (not a checked build?)")
                print("failing-alloc: 0 passed, 1 failed")
                return 1

        counted = list(pool.map(lambda f: Run(f, specs[f], binary_of(specs[f]), None, opts.timeout, mode).go(),
                                files))
        if not opts.files and not opts.sites:
            # Start-up both ways: from the booted-heap image (where the
            # build gives one) and cold, evaluating the boot scripts.
            empty_spec.edition = "tovra-command"
            for n in spread(1, boot["tovra-command"], opts.boot_points, 0):
                runs.append(Run(empty, empty_spec, binary_of(empty_spec), n, opts.timeout))
            cold = {"TOVRA_COLD_BOOT": "1"}
            cold_boot = Run(empty, empty_spec, binary_of(empty_spec), None, opts.timeout, extra_env=cold).go()
            for n in spread(1, cold_boot.allocations() or 0, opts.boot_points, 0):
                runs.append(Run(empty, empty_spec, binary_of(empty_spec), n, opts.timeout, extra_env=cold))
        uncounted = []
        for c in counted:
            total = c.allocations()
            if total is None:
                uncounted.append(c)
                continue
            first = boot[c.spec.edition] + 1
            if opts.sites:
                points = []
                for site, n in c.sites():
                    if site not in seen:
                        seen.add(site)
                        points.append(n)
            elif opts.every:
                points = range(first, total + 1, opts.every)
            else:
                points = spread(first, total, opts.points, zlib.crc32(os.path.relpath(c.path, TESTS).encode()))
            runs += [Run(c.path, c.spec, c.binary, n, opts.timeout) for n in points]

        passed = failed = caught = 0
        for c in uncounted:
            failed += 1
            print(f"FAIL {os.path.relpath(c.path, TESTS)}: no allocation count (exit {c.code})")
            print("\n".join(c.err.splitlines()[-20:]))
        for r in pool.map(Run.go, runs):
            name = os.path.relpath(r.path, TESTS) if r.path != empty else \
                "(cold start-up)" if r.extra_env else "(start-up)"
            problems = r.problems()
            if problems:
                failed += 1
                print(f"FAIL {name} at allocation {r.fail_at}: {', '.join(problems)}")
                extra = "".join(f"{k}={v} " for k, v in r.extra_env.items())
                print(f"  {extra}TOVRA_FAIL_ALLOC_AT={r.fail_at} {' '.join(runner.test_command(r.binary, r.path, r.spec))}")
                for line in r.err.splitlines()[-25:]:
                    print("  | " + line)
            else:
                passed += 1
                if r.code == 0 and FAILED_LINE in r.err:
                    caught += 1
                    if opts.absorbed and runner.lines_of(r.out) == r.spec.expected:
                        print(f"absorbed {name} at allocation {r.fail_at}")
        print(f"failing-alloc: {len(files)} files, {len(runs)} failing runs, {caught} ended with exit 0")
        print(f"failing-alloc: {passed} passed, {failed} failed")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
