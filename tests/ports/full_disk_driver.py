#!/usr/bin/env python3
"""Whole-file writes onto a full file system keep the old file: small tmpfs
mounts, one with its blocks full and one with its inodes full, in a mount
namespace of the test's own (so nothing stays mounted whatever happens).
write, save, write/binary and write/append raise write-error and leave the
file as it was, through a hard link (written in place) and a symbolic link
as well, leave no temporary file and no descriptor behind, and a write that
fits works after many that did not.  A writer killed with SIGKILL leaves a
temporary file that the next write of the same file removes.

Mounting needs root (CI runs as root); skipped with a message otherwise.

Usage: full_disk_driver.py --bin-dir BUILD_DIR   Exit 0 pass, 1 fail, 77 skip.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from checked_run import FAILS, SKIP, binary_from_args, check, report, scratch_dir  # noqa: E402



# Runs in the blocks mount (512 KiB).  Each line prints one result; the
# expected lines are in BLOCKS_EXPECTED.
BLOCKS_SCRIPT = r"""
id-of: func [blk] [either error? set/any 'e try blk [get in disarm :e 'id] ['done]]
old: "old content 14"
long: to-file head insert/dup copy "" "n" 250
foreach f reduce [%f.txt %linked.txt %target.txt long] [write f old]
call/wait "ln linked.txt other-name.txt && ln -s target.txt sym.txt"
fds: length? read %/proc/self/fd/
; everything but a few blocks taken
call/wait "dd if=/dev/zero of=filler bs=4k count=1024 2>/dev/null; true"
big: head insert/dup copy "" "x" 65536
bin: to-binary big
foreach [label code file] reduce [
    "write" [write %f.txt big] %f.txt
    "save" [save %f.txt reduce [big]] %f.txt
    "write/binary" [write/binary %f.txt bin] %f.txt
    "write/append" [write/append %f.txt big] %f.txt
    "write/lines" [write/lines %f.txt reduce [big big]] %f.txt
    "buffered port" [p: open %f.txt insert tail p big close p] %f.txt
    "hard link" [write %linked.txt big] %other-name.txt
    "hard link append" [write/append %other-name.txt big] %linked.txt
    "hard link save" [save %linked.txt reduce [big]] %other-name.txt
    "symbolic link" [write %sym.txt big] %target.txt
    "long name" [write long big] long
] [print [label id-of code equal? old read file]]
print ["no temporary file" equal? sort read %./ sort reduce [%f.txt %linked.txt %other-name.txt %target.txt %sym.txt long %filler]]
loop 300 [error? try [write %f.txt big] error? try [save %f.txt big] error? try [write/binary %f.txt bin]]
; a leak stays; a descriptor of a child still being reaped on a loaded
; machine goes within moments
loop 40 [if fds = length? read %/proc/self/fd/ [break] wait 0.05]
print ["descriptors" fds = length? read %/proc/self/fd/]
delete %filler
; with the room back, a write that fills most of the disk goes through
print ["fits" id-of [write %f.txt head insert/dup copy "" "y" 400000] length? read %f.txt]
print ["hard link fits" id-of [write %linked.txt "new"] read %other-name.txt]
"""
BLOCKS_EXPECTED = """write write-error true
save write-error true
write/binary write-error true
write/append write-error true
write/lines write-error true
buffered port write-error true
hard link write-error true
hard link append write-error true
hard link save write-error true
symbolic link write-error true
long name write-error true
no temporary file true
descriptors true
fits done 400000
hard link fits done new"""

# Runs in the inodes mount: every inode taken, blocks free.  A replacement
# needs an inode, so it fails and the old file stays; a file written in
# place (a second link) needs none.
INODES_SCRIPT = r"""
id-of: func [blk] [either error? set/any 'e try blk [get in disarm :e 'id] ['done]]
write %f.txt "old content 14"
write %linked.txt "old linked"
call/wait "ln linked.txt other-name.txt"
call/wait "i=0; while [ $i -lt 1000 ] && touch n$i 2>/dev/null; do i=$((i+1)); done"
big: head insert/dup copy "" "x" 65536
print ["write" id-of [write %f.txt big] read %f.txt]
print ["save" id-of [save %f.txt [a b]] read %f.txt]
print ["append" id-of [write/append %f.txt "+more"] read %f.txt]
print ["in place" id-of [write %linked.txt "new text"] read %other-name.txt]
print ["no temporary file" not find form read %./ ".tmp"]
"""
INODES_EXPECTED = """write write-error old content 14
save write-error old content 14
append done old content 14+more
in place done new text
no temporary file true"""


def run_in_namespace(binary, top, script_name):
    """Mounts the two file systems in a private mount namespace and runs one
    script in one of them."""
    blocks, inodes = os.path.join(top, "blocks"), os.path.join(top, "inodes")
    which = os.path.join(top, "inodes" if script_name.startswith("inodes") else "blocks")
    shell = (
        f"mount -t tmpfs -o size=512k,nr_inodes=200 tmpfs {blocks} && "
        f"mount -t tmpfs -o size=1m,nr_inodes=12 tmpfs {inodes} && "
        f"cd {which} && [ \"$(stat -f -c %T .)\" = tmpfs ] && exec {binary} -qws {os.path.join(top, script_name)}"
    )
    p = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", shell],
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    return p.returncode, p.stdout.decode("latin-1").strip()


def compare(name, rc, out, expected):
    got = out.splitlines()
    want = expected.splitlines()
    check(name + ": exit 0", rc == 0, f"exit {rc}: {out[-300:]}")
    for i, line in enumerate(want):
        check(f"{name}: {line}", i < len(got) and got[i] == line, got[i][:100] if i < len(got) else "(missing)")


def test_killed_writer(binary, d):
    """A writer killed while its temporary file exists leaves it; the next
    write of the file removes it."""
    script = os.path.join(d, "..", "killed.r")
    with open(script, "w") as f:
        f.write(f"Tovra []\nchange-dir %{d}/\nb: head insert/dup copy #{{}} #{{00}} 64000000\n"
                "forever [write/binary %big.bin b]\n")
    temp = os.path.join(d, "big.bin.tmp-tovra0")
    seen = False
    for attempt in range(3):
        p = subprocess.Popen([binary, "-qws", script], cwd=d, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline and p.poll() is None:
            try:
                if os.stat(temp).st_size > 0:
                    p.send_signal(signal.SIGKILL)
                    seen = True
                    break
            except FileNotFoundError:
                pass
            time.sleep(0.0005)
        if p.poll() is None:
            p.kill()
        p.wait()
        if seen and os.path.exists(temp):
            break
        seen = False
    if not seen:
        print("skipped: the killed writer's temporary file was never caught in time")
        return
    check("a killed writer leaves its temporary file", os.path.exists(temp))
    with open(script, "w") as f:
        f.write(f"Tovra []\nchange-dir %{d}/\nwrite %big.bin \"small\"\n")
    subprocess.run([binary, "-qws", script], cwd=d, stdin=subprocess.DEVNULL, timeout=60)
    left = sorted(os.listdir(d))
    check("the next write removes it", left == ["big.bin"], repr(left))
    with open(os.path.join(d, "big.bin")) as f:
        check("and writes the file", f.read() == "small")


def main():
    binary = binary_from_args()
    if binary is None:
        return SKIP
    with scratch_dir() as top:
        kill_dir = os.path.join(top, "killed")
        os.mkdir(kill_dir)
        test_killed_writer(binary, kill_dir)
        if os.geteuid() != 0 or not shutil.which("unshare"):
            print("skipped: mounting a small tmpfs needs root and unshare; the full-disk cases did not run")
            return 1 if FAILS else SKIP
        probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                                f"mount -t tmpfs -o size=64k tmpfs {top}"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if probe.returncode != 0:
            print("skipped: cannot mount a tmpfs here:", probe.stdout.decode("latin-1").strip())
            return 1 if FAILS else SKIP
        os.mkdir(os.path.join(top, "blocks"))
        os.mkdir(os.path.join(top, "inodes"))
        # Scripts work in their mount (the one the shell checked is a tmpfs),
        # never beside themselves: the disk they fill must be the small one.
        for name, body in (("blocks.r", BLOCKS_SCRIPT), ("inodes.r", INODES_SCRIPT)):
            with open(os.path.join(top, name), "w") as f:
                f.write("Tovra []\nchange-dir %" + os.path.join(top, name[:-2]) + "/\n" + body)
        rc, out = run_in_namespace(binary, top, "blocks.r")
        compare("blocks full", rc, out, BLOCKS_EXPECTED)
        rc, out = run_in_namespace(binary, top, "inodes.r")
        compare("inodes full", rc, out, INODES_EXPECTED)
    return report()


if __name__ == "__main__":
    sys.exit(main())
