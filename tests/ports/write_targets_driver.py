#!/usr/bin/env python3
"""Whole-file writes (write, save, the write-back of a buffered port) into
targets that must be written into, never replaced: character devices, a
FIFO, another user's file, a file in a directory we cannot add to.  Each is
written and stays what it was; a full device reports the write error, a
null device swallows the data.  A regular file replaced through a temporary
file keeps its owner, group and mode.

Devices made with mknod, other users' files and running as another user
need root; those cases are left out otherwise.  The system's /dev/null and
/dev/full are written only after stand-ins made with mknod came through
unharmed, since as root a broken build would replace them.

Usage: write_targets_driver.py --bin-dir BUILD_DIR   Exit 0 pass, 1 fail, 77 skip.
"""
import os
import select
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from checked_run import SKIP, binary_from_args, check, report, scratch_dir  # noqa: E402

NOBODY = 65534


def start(binary, d, body, user=None):
    """Starts a script (written beside d, not in it) in directory d."""
    path = os.path.join(d, "..", os.path.basename(d) + "-run.r")
    with open(path, "w") as f:
        f.write(f"Tovra []\nchange-dir %{d}/\nid-of: func [blk] [get in disarm try blk 'id]\n" + body)
    os.chmod(path, 0o644)
    env = dict(os.environ, HOME=d, XDG_CONFIG_HOME=os.path.join(d, ".config"))
    kw = {}
    if user is not None:
        kw = dict(user=user, group=user, extra_groups=[])
    return subprocess.Popen([binary, "-qws", path], cwd=d, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def run(binary, d, body, user=None, timeout=120):
    p = start(binary, d, body, user)
    try:
        out, _ = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        out, _ = p.communicate()
        return None, out.decode("latin-1")
    return p.returncode, out.decode("latin-1")


# Every kind of whole-file write into a device; the expected lines follow.
DEVICE_SCRIPT = """
print id-of [write %{full} "abc"]
print id-of [save %{full} [a b]]
print id-of [write/lines %{full} ["a" "b"]]
p: open/direct/new/write %{full}
print id-of [insert p "x"]
close p
write %{null} "swallowed"
save %{null} [a b]
write/lines %{null} ["a" "b"]
p: open %{null}
insert p "buffered"
close p
print "done"
"""
DEVICE_OUTPUT = "write-error\n" * 4 + "done\n"


def is_char_device(path, rdev):
    st = os.lstat(path)
    return stat.S_ISCHR(st.st_mode) and st.st_rdev == rdev


def write_devices(binary, d, null, full, what):
    code, out = run(binary, d, DEVICE_SCRIPT.format(null=null, full=full))
    check(what + ": full device reports the error, null swallows", code == 0 and out == DEVICE_OUTPUT,
          f"exit {code}, output {out!r}")
    kept = is_char_device(null, os.makedev(1, 3)) and is_char_device(full, os.makedev(1, 7))
    check(what + ": both stay character devices", kept, f"{os.lstat(null)} {os.lstat(full)}")
    return kept


def test_devices(binary, root, d):
    safe = True
    if root:
        null, full = os.path.join(d, "null"), os.path.join(d, "full")
        os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.mknod(full, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        safe = write_devices(binary, d, null, full, "mknod stand-ins")
        check("nothing else is left beside them", sorted(os.listdir(d)) == ["full", "null"], str(os.listdir(d)))
    if safe:
        write_devices(binary, d, "/dev/null", "/dev/full", "/dev/null and /dev/full")
    else:
        check("system devices left alone after the stand-ins broke", False)


def test_fifo(binary, d):
    fifo = os.path.join(d, "fifo")
    os.mkfifo(fifo)
    # A reader that is there from the start, so the writer's open cannot
    # block, and that never blocks itself.
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    p = start(binary, d, """
write %fifo "one|"
write/lines %fifo ["two"]
save %fifo [three four]
print "done"
""")
    got = b""
    end = time.time() + 120
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.1)
        try:
            chunk = os.read(fd, 65536) if r else b""
        except BlockingIOError:
            # One writer closed (which woke select) and the next opened
            # before this read: nothing to read yet.
            chunk = b""
        got += chunk
        if not chunk:
            if p.poll() is not None:
                # The writer is gone: what it wrote is all in the pipe.
                while chunk := os.read(fd, 65536):
                    got += chunk
                break
            time.sleep(0.02)   # between two writers
    os.close(fd)
    if p.poll() is None:
        p.kill()
    out = p.communicate()[0].decode("latin-1")
    check("a FIFO is written into", got == b"one|two\nthree four" and out == "done\n",
          f"read {got!r}, output {out!r}")
    check("the FIFO stays a FIFO", stat.S_ISFIFO(os.lstat(fifo).st_mode))
    check("nothing is left beside the FIFO", os.listdir(d) == ["fifo"], str(os.listdir(d)))


def wait_blocked(p, syscalls, limit=60):
    """Waits until a thread of p sits in one of the system calls (by number:
    open, openat, write), so a signal comes while it is blocked, however
    slowly a loaded machine starts it.  Gives up after limit seconds."""
    def in_call():
        try:
            for task in os.listdir(f"/proc/{p.pid}/task"):
                with open(f"/proc/{p.pid}/task/{task}/syscall") as f:
                    first = f.read().split(" ", 1)[0]
                if first.isdigit() and int(first) in syscalls:
                    return True
        except OSError:
            pass
        return False

    end = time.time() + limit
    seen = 0
    while time.time() < end and p.poll() is None:
        seen = seen + 1 if in_call() else 0
        if seen >= 3:   # there at three looks 0.1 s apart: blocked
            return
        time.sleep(0.1)


def test_fifo_stops(binary, d):
    # A FIFO nobody opens, and one whose reader never reads (the write fills
    # the pipe): SIGTERM stops the waiting write like any other evaluation.
    for name, reader, data in [("nobody reads", False, '"x"'),
                               ("a full pipe", True, 'head insert/dup copy "" #"a" 1000000')]:
        fifo = os.path.join(d, "fifo")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK) if reader else None
        p = start(binary, d, f'write %fifo {data}\nprint "not reached"\n')
        wait_blocked(p, (2, 257) if reader is False else (1,))
        p.terminate()
        try:
            out = p.communicate(timeout=30)[0].decode("latin-1")
            code = p.returncode
        except subprocess.TimeoutExpired:
            p.kill()
            out, code = p.communicate()[0].decode("latin-1"), None
        if fd is not None:
            os.close(fd)
        check(f"a write to a FIFO ({name}) ends at SIGTERM", code == 143 and "not reached" not in out,
              f"exit {code}, output {out!r}")
        check(f"the FIFO ({name}) stays a FIFO", stat.S_ISFIFO(os.lstat(fifo).st_mode))
        os.unlink(fifo)



def test_signal_before_fifo(binary, d):
    # SIGTERM while a native runs (a sort), before the write to a FIFO
    # nobody opens: the signal is pending when the open starts, so nothing
    # would interrupt that open.  A pending signal must stop it at once.
    fifo = os.path.join(d, "fifo")
    os.mkfifo(fifo)
    p = start(binary, d, 's: head insert/dup copy "" "ba" 100000\nprint "sorting"\n'
                         'sort s\nwrite %fifo "x"\nprint "not reached"\n')
    first = p.stdout.readline().decode("latin-1")
    p.terminate()
    try:
        out = first + p.communicate(timeout=60)[0].decode("latin-1")
        code = p.returncode
    except subprocess.TimeoutExpired:
        p.kill()
        out, code = first + p.communicate()[0].decode("latin-1"), None
    check("SIGTERM during a native, before a FIFO write, ends the run", code == 143 and "not reached" not in out,
          f"exit {code}, output {out!r}")
    os.unlink(fifo)

WRITES_SCRIPT = """
write %{f} "written"
print read %{f}
save %{f} [saved block]
print read %{f}
p: open %{f}
insert tail p "+more"
close p
print read %{f}
"""
WRITES_OUTPUT = "written\nsaved block\nsaved block+more\n"


def owner_mode(path):
    st = os.lstat(path)
    return (stat.S_ISREG(st.st_mode), st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode))


def test_owner_and_mode(binary, d):
    # Replaced through a temporary file: owner, group and mode (set-id bits
    # too) carried over.
    for name, uid, mode in [("other.txt", NOBODY, 0o640), ("setgid.txt", NOBODY, 0o2754),
                            ("mine.txt", 0, 0o604)]:
        f = os.path.join(d, name)
        with open(f, "w") as h:
            h.write("old")
        os.chown(f, uid, uid)
        os.chmod(f, mode)
        code, out = run(binary, d, WRITES_SCRIPT.format(f=name))
        check(f"{name}: every whole-file write lands", code == 0 and out == WRITES_OUTPUT, f"exit {code}, {out!r}")
        check(f"{name}: owner, group and mode kept", owner_mode(f) == (True, uid, uid, mode), str(owner_mode(f)))


def test_as_other_user(binary, d):
    # Run as nobody, a file we may write but whose owner we cannot give a new
    # file, and a file in a directory we cannot add to: both written in place.
    os.chmod(d, 0o777)
    f = os.path.join(d, "roots.txt")
    with open(f, "w") as h:
        h.write("old")
    os.chmod(f, 0o666)
    locked = os.path.join(d, "locked")
    os.mkdir(locked, 0o755)
    g = os.path.join(locked, "open.txt")
    with open(g, "w") as h:
        h.write("old")
    os.chown(g, NOBODY, NOBODY)
    os.chmod(g, 0o600)
    for name, path, who in [("roots.txt", f, 0), ("locked/open.txt", g, NOBODY)]:
        before = owner_mode(path)
        code, out = run(binary, d, WRITES_SCRIPT.format(f=name), user=NOBODY)
        check(f"as another user, {name}: every whole-file write lands", code == 0 and out == WRITES_OUTPUT,
              f"exit {code}, {out!r}")
        check(f"as another user, {name}: owner and mode kept", owner_mode(path) == before and before[1] == who,
              f"{before} -> {owner_mode(path)}")
    check("as another user: nothing is left beside the files",
          sorted(os.listdir(d)) == ["locked", "roots.txt"] and os.listdir(locked) == ["open.txt"],
          f"{os.listdir(d)} {os.listdir(locked)}")


def main():
    binary = binary_from_args()
    if binary is None:
        return SKIP
    root = os.geteuid() == 0
    with scratch_dir() as top:

        def fresh(name):
            path = os.path.join(top, name)
            os.mkdir(path)
            return path

        test_devices(binary, root, fresh("dev"))
        test_fifo(binary, fresh("fifo"))
        test_fifo_stops(binary, fresh("fifo-stop"))
        test_signal_before_fifo(binary, fresh("fifo-signal"))
        if root:
            test_owner_and_mode(binary, fresh("own"))
            test_as_other_user(binary, fresh("user"))
        else:
            print("skipped (needs root): devices made with mknod, other users' files")
    return report()


if __name__ == "__main__":
    sys.exit(main())
