#!/usr/bin/env python3
"""Checks scripts/install-deps and the commands that call it, against
stand-ins for dpkg-query, apt-get, id and sudo: make run installs only
what the build needs, make test adds the test tools, make fuzz and .ci/run
add clang; only missing packages are installed, as root or through sudo.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "install-deps")

BUILD_SAMPLE = {"cmake", "ninja-build", "g++", "pkg-config", "python3", "zlib1g-dev", "libssl-dev",
                "libx11-dev", "libasound2-dev"}
TEST_ONLY = {"libgtest-dev", "fonts-dejavu-core", "fonts-noto-mono", "fonts-font-awesome", "librsvg2-bin", "tmux", "xvfb", "xauth", "xdotool", "xclip",
             "x11-apps", "dnsmasq-base", "python3-aiosmtpd", "dovecot-core", "dovecot-pop3d", "dovecot-imapd", "nginx",
             "spawn-fcgi", "curl", "python3-pyftpdlib", "mariadb-server", "mariadb-client", "unixodbc", "libsqliteodbc",
             "odbc-mariadb", "python3-pil", "libjpeg-turbo-progs", "imagemagick", "openbox", "x11-utils",
             "desktop-file-utils",
             "python3-xlib", "zenity", "strace"}
FUZZ_ONLY = {"clang", "libclang-rt-14-dev"}

# dpkg-query answers from FAKE_INSTALLED; apt-get and sudo write what they
# were asked to FAKE_LOG; id answers FAKE_UID.
FAKES = {
    "dpkg-query": """\
        #!/bin/sh
        for p in "$@"; do :; done
        case " $FAKE_INSTALLED " in
          *" $p "*) printf 'install ok installed' ;;
          *) echo "dpkg-query: no packages found matching $p" >&2; exit 1 ;;
        esac
        """,
    "apt-get": """\
        #!/bin/sh
        echo "apt-get $*" >>"$FAKE_LOG"
        """,
    "sudo": """\
        #!/bin/sh
        echo "sudo" >>"$FAKE_LOG"
        exec "$@"
        """,
    "id": """\
        #!/bin/sh
        echo "$FAKE_UID"
        """,
}


class InstallDeps(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        for name, text in FAKES.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(textwrap.dedent(text))
            os.chmod(path, 0o755)
        os.symlink(shutil.which("env"), os.path.join(self.bin, "env"))
        self.log = os.path.join(self.dir, "log")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_deps(self, *args, installed=(), uid=0, sudo=True):
        if not sudo:
            os.remove(os.path.join(self.bin, "sudo"))
        if os.path.exists(self.log):
            os.remove(self.log)
        # Only the stand-ins on PATH: nothing real is installed or asked.
        env = {"PATH": self.bin, "FAKE_LOG": self.log, "FAKE_UID": str(uid),
               "FAKE_INSTALLED": " ".join(installed)}
        r = subprocess.run(["/bin/sh", SCRIPT, *args], env=env, capture_output=True, text=True, timeout=60)
        log = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                log = f.read().splitlines()
        return r, log

    def installed_by(self, *args, **kw):
        r, log = self.run_deps(*args, **kw)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = [l for l in log if " install " in l]
        self.assertEqual(len(lines), 1, log)
        return set(lines[0].split()) - {"apt-get", "install", "-y", "-qq", "--no-install-recommends"}

    def test_groups(self):
        build = self.installed_by()
        self.assertTrue(BUILD_SAMPLE <= build, build)
        self.assertFalse(build & (TEST_ONLY | FUZZ_ONLY), build)
        self.assertEqual(self.installed_by("build"), build)
        test = self.installed_by("test")
        self.assertEqual(test, build | TEST_ONLY | {"ccache"})
        fuzz = self.installed_by("fuzz")
        self.assertEqual(fuzz, build | FUZZ_ONLY)
        self.assertEqual(self.installed_by("test", "fuzz"), test | fuzz)
        self.assertEqual(self.installed_by("--only", "lua5.4", "tcl"), {"lua5.4", "tcl"})

    def test_only_missing(self):
        build = self.installed_by()
        have = sorted(build - {"g++"})
        self.assertEqual(self.installed_by(installed=have), {"g++"})
        r, log = self.run_deps("test", installed=sorted(build | TEST_ONLY | {"ccache"}))
        self.assertEqual((r.returncode, log), (0, []))

    def test_root_sudo_or_neither(self):
        r, log = self.run_deps(uid=0)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("sudo", log)
        r, log = self.run_deps(uid=1000)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(log.count("sudo"), 2, log)   # update and install
        r, log = self.run_deps(uid=1000, sudo=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("g++", r.stderr)
        self.assertEqual(log, [])

    def test_unknown_group(self):
        r, log = self.run_deps("tests")
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(log, [])


class Callers(unittest.TestCase):
    """Which groups each command asks for (make -n only prints)."""

    def commands(self, target):
        r = subprocess.run(["make", "-n", "-C", ROOT, target], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        return [l.split()[1:] for l in r.stdout.splitlines() if "scripts/install-deps" in l]

    def test_make(self):
        if not shutil.which("make"):
            self.skipTest("no make")
        self.assertEqual(self.commands("run"), [["scripts/install-deps"]])
        self.assertEqual(self.commands("test"), [["scripts/install-deps", "test"]])
        self.assertEqual(self.commands("fuzz"), [["scripts/install-deps", "fuzz"]])
        self.assertEqual(self.commands("bench"), [["scripts/install-deps"]])

    def test_ci(self):
        with open(os.path.join(ROOT, ".ci", "run")) as f:
            calls = [l.split() for l in f if l.strip().startswith("sh scripts/install-deps")]
        self.assertTrue(calls and {"test", "fuzz"} <= set(calls[0]), calls)


if __name__ == "__main__":
    unittest.main()
