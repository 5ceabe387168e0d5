#!/usr/bin/env python3
"""The packagers and their stubs end to end.

Each packager packages a script; the executable it writes runs from another
directory, through PATH and through a symbolic link, with arguments.  Then,
on one packager: the preprocessor's directives, the parameters of the Encap
block, the file layout, and every way packaging or a packaged program can
fail (each must say so and exit non-zero, leaving no broken executable).

Usage: packager_driver.py --bin-dir DIR     Exit status 0 pass, 1 fail.
"""

import argparse
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

failures = []
KINDS = ["base", "pro", "command", "view"]
PRODUCT = {"base": "Base", "pro": "Pro", "command": "Command", "view": "View"}
MARKER = b"$$ENCAP$$\0"


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + ("\n" + detail if detail else ""))


def env_base(**extra):
    env = dict(os.environ)
    # No display: the graphical stub must not open a console window.
    env.pop("DISPLAY", None)
    env.pop("TOVRA_FAIL_WRITE_AFTER", None)
    env.update(extra)
    return env


def run(cmd, cwd, env=None, stdin=b"", preexec=None, timeout=120):
    p = subprocess.run(cmd, cwd=cwd, env=env or env_base(), input=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=timeout, preexec_fn=preexec)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(text)


HELLO = """Tovra [Title: "Hello" Version: 1.2.3 Encap: [title "Hi"]]
print ["args:" mold system/options/args "joined:" mold system/script/args]
print ["header:" system/script/header/title system/script/header/version]
print ["product:" system/product]
print ["quiet:" system/options/quiet "flags:" system/options/boot-flags]
"""


def package(packager, args, cwd, **kw):
    return run([packager, "-q"] + args, cwd, **kw)


def check_deliverables(bindir, root):
    src = os.path.join(root, "src")
    write(os.path.join(src, "hello.r"), HELLO)
    out_dir = os.path.join(root, "out")
    os.makedirs(out_dir)
    elsewhere = os.path.join(root, "else where")
    os.makedirs(elsewhere)
    for kind in KINDS:
        packager = os.path.join(bindir, "tovra-encap-" + kind)
        exe = os.path.join(out_dir, "hello-" + kind)
        rc, out = package(packager, ["hello.r", "-o", exe], src)
        check(kind + ": packaging succeeds", rc == 0 and os.path.exists(exe), out)
        if rc != 0:
            continue
        check(kind + ": the output is executable", os.access(exe, os.X_OK))
        want = ['args: ["a" "b c"] joined: "a b c"', "header: Hello 1.2.3", "product: " + PRODUCT[kind],
                "quiet: true flags: 16"]
        # From another directory, by its path.
        rc, out = run([exe, "a", "b c"], elsewhere)
        check(kind + ": runs from another directory", rc == 0 and all(w in out for w in want), out)
        check(kind + ": no banner (quiet)", "Starting" not in out, out)
        # Through PATH, by its name alone.
        rc, out = run(["hello-" + kind, "a", "b c"], elsewhere,
                      env=env_base(PATH=out_dir + os.pathsep + os.environ.get("PATH", "")))
        check(kind + ": runs through PATH", rc == 0 and all(w in out for w in want), out)
        # Through a symbolic link in yet another directory.
        link = os.path.join(elsewhere, "link-" + kind)
        os.symlink(exe, link)
        rc, out = run(["./link-" + kind, "a", "b c"], elsewhere)
        check(kind + ": runs through a symbolic link", rc == 0 and all(w in out for w in want), out)
        # With no arguments both are none.
        rc, out = run([exe], elsewhere)
        check(kind + ": no arguments", rc == 0 and "args: none joined: none" in out, out)
        # The carried stub alone has nothing to run.
        stub = os.path.join(bindir, "stubs", "tovra-stub-%s.bin" % kind)
        check(kind + ": the carried stub is the output's start", open(exe, "rb").read(os.path.getsize(stub))
              [:64] == open(stub, "rb").read(64))


def header_of(stub, data):
    at = open(stub, "rb").read().find(MARKER)
    return at, struct.unpack("<10s10s7I", data[at:at + 48])


def check_layout(bindir, root):
    src = os.path.join(root, "layout")
    write(os.path.join(src, "p.r"), HELLO)
    packager = os.path.join(bindir, "tovra-encap-base")
    stub = os.path.join(bindir, "stubs", "tovra-stub-base.bin")
    stub_bytes = open(stub, "rb").read()
    outs = []
    for name in ("one", "two"):
        rc, out = package(packager, ["p.r", "-o", name], src)
        check("layout: packaging " + name, rc == 0, out)
        outs.append(open(os.path.join(src, name), "rb").read())
    at, (marker, ptext, pnum, slen, off, klen, plen, setf, clearf) = header_of(stub, outs[0])
    check("layout: the stub holds the marker once", stub_bytes.count(MARKER) == 1)
    check("layout: the marker is cleared in the output", marker == b"\0" * 10, repr(marker))
    check("layout: the platform fields are copied", ptext == stub_bytes[at + 10:at + 20] and pnum == 4,
          repr((ptext, pnum)))
    check("layout: payload offset is the stub size", off == len(stub_bytes), "%d %d" % (off, len(stub_bytes)))
    check("layout: nothing after the script piece", len(outs[0]) == off + klen + plen + slen,
          "%d %d" % (len(outs[0]), off + klen + plen + slen))
    check("layout: flags of [title \"Hi\"]", (setf, clearf) == (0x10, 0), repr((setf, clearf)))
    # Two outputs: the same stub but for the header, different keys.
    a, b = outs
    _, hb = header_of(stub, b)
    same_stub = all(x[:at] == stub_bytes[:at] and x[at + 48:h[4]] == stub_bytes[at + 48:]
                    for x, h in ((a, header_of(stub, a)[1]), (b, hb)))
    check("layout: the stub bytes are copied unchanged but for the header", same_stub)
    check("layout: every output gets a key of its own", a[off:] != b[off:])
    # A second packaging run of the same packager finds its carried stub
    # fresh (the patch is made in a copy), which the loop above showed.


def unpress(b):
    """A CompressedBinary: a zlib stream, then the length in 4 bytes."""
    text = zlib.decompress(b[:-4])
    assert struct.unpack("<I", b[-4:])[0] == len(text)
    return text


def press(b):
    return zlib.compress(b) + struct.pack("<I", len(b))


def scramble(b, key):
    b = bytearray(b)
    for i in range(1, len(b)):
        b[i] ^= b[i - 1] ^ key[i % 20]
    return bytes(b)


def unscramble(b, key):
    b = bytearray(b)
    for i in range(len(b) - 1, 0, -1):
        b[i] ^= b[i - 1] ^ key[i % 20]
    return bytes(b)


def check_format(bindir, root):
    """The output read back by the format alone, and executables made here
    by the same format: the stub runs what it is given, and refuses what
    does not hold together."""
    src = os.path.join(root, "format")
    write(os.path.join(src, "p.r"), HELLO)
    packager = os.path.join(bindir, "tovra-encap-base")
    stub = os.path.join(bindir, "stubs", "tovra-stub-base.bin")
    rc, out = package(packager, ["p.r"], src)
    data = open(os.path.join(src, "p"), "rb").read()
    at, h = header_of(stub, data)
    off, klen, plen, slen = h[4], h[5], h[6], h[3]
    block = unpress(data[off:off + klen])
    key, i = [], 0
    for _ in range(20):
        key.append(block[i])
        n = block[i + 1]
        check("format: filler is one byte repeated", len(set(block[i + 2:i + 2 + n])) <= 1)
        i += 2 + n
    check("format: the key block is 20 entries and nothing more", i == len(block), "%d %d" % (i, len(block)))
    params = unpress(unscramble(data[off + klen:off + klen + plen], key))
    check("format: params are the molded Encap block", params == b'[title "Hi"]', repr(params))
    script = unpress(unscramble(data[off + klen + plen:], key)).decode()
    check("format: the script is the molded source with its header", "Tovra [Title: \"Hello\"" in script
          and "system/options/args" in script, script)

    stub_bytes = open(stub, "rb").read()

    def make(name, script_text, params_text=b"[]", key=bytes(range(7, 27)), entries=20, setf=0x10):
        raw = b"".join(bytes([key[j], 3]) + b"\xAB" * 3 for j in range(entries))
        kb = press(raw)
        pp = scramble(press(params_text), key)
        sp = scramble(press(script_text), key)
        hdr = bytearray(stub_bytes[at:at + 48])
        hdr[0:10] = bytes(10)
        struct.pack_into("<6I", hdr, 24, len(sp), len(stub_bytes), len(kb), len(pp), setf, 0)
        path = os.path.join(src, name)
        with open(path, "wb") as f:
            f.write(stub_bytes[:at] + bytes(hdr) + stub_bytes[at + 48:] + kb + pp + sp)
        os.chmod(path, 0o755)
        return path

    cases = [
        # name, script, params, entries, exit ok, wanted text
        ("made", b'Tovra [Title: "Made"] print ["made" system/script/header/title]', b"[]", 20, True,
         "made Made"),
        # The stub loads the text with its header; the packager always keeps it.
        ("no-header", b'print "bare"', b"[]", 20, False, "PROGRAM ERROR: Invalid encapsulated data."),
        ("params-not-block", b'Tovra [] print "runs"', b"42 [secure quit]", 20, True, "runs"),
        ("unloadable", b'Tovra [] print "unclosed', b"[]", 20, False, "PROGRAM ERROR: Invalid encapsulated data."),
        ("short-key", b'Tovra [] print 1', b"[]", 19, False, "PROGRAM ERROR: Invalid encapsulated data."),
    ]
    for name, text, ptext, entries, ok, want in cases:
        rc, out = run([make(name, text, ptext, entries=entries)], src)
        check("format %s: exit" % name, (rc == 0) == ok, out)
        check("format %s: output" % name, want in out, out)


def check_params(bindir, root):
    """The Encap block: accepted entries and their effect; refused ones."""
    src = os.path.join(root, "params")
    packager = os.path.join(bindir, "tovra-encap-base")
    stub = os.path.join(bindir, "stubs", "tovra-stub-base.bin")
    cases = [
        # Encap block, accepted, (set, clear), what the run prints
        ("[]", True, (0x10, 0), ["quiet: true flags: 16"]),
        ("[no-quiet]", True, (0x10, 0x10), ["Starting Tovra", "quiet: false flags: 0"]),
        ("[Quiet]", True, (0x10, 0), ["quiet: true flags: 16"]),
        ('[cgi title "X" secure allow]', True, (0x31, 0), ["flags: 49"]),
        ("[no-window]", True, (0x11, 0), ["flags: 17"]),
        ("[no-network]", True, (0x4010, 0), ["flags: 16400"]),
        ("[title 5]", False, None, ["***Error encapsulating:", "Encap aborted."]),
        ('[secure "x"]', False, None, ["***Error encapsulating:", "Encap aborted."]),
        ("[secure]", False, None, ["***Error encapsulating:", "Encap aborted."]),
        ("[quietly]", False, None, ["***Error encapsulating:", "quietly", "Encap aborted."]),
        ('["quiet"]', False, None, ["***Error encapsulating:", "Encap aborted."]),
    ]
    for n, (encap, ok, flags, want) in enumerate(cases):
        name = "p%d" % n
        write(os.path.join(src, name + ".r"),
              "Tovra [Title: \"P\" Encap: %s]\nprint [\"quiet:\" system/options/quiet \"flags:\" "
              "system/options/boot-flags]\n" % encap)
        rc, out = run([packager, name + ".r"], src)
        exe = os.path.join(src, name)
        if not ok:
            check("params %s: refused with a non-zero exit" % encap, rc != 0 and all(w in out for w in want), out)
            check("params %s: no output left" % encap, not os.path.exists(exe))
            continue
        check("params %s: accepted" % encap, rc == 0 and "Encapsulation complete. No errors." in out, out)
        if rc != 0:
            continue
        data = open(exe, "rb").read()
        _, h = header_of(stub, data)
        check("params %s: header flags" % encap, (h[7], h[8]) == flags, repr((h[7], h[8])))
        rc, out = run([exe], root)
        check("params %s: the run" % encap, rc == 0 and all(w in out for w in want), out)
    # -c on the packaged program's command line adds CGI, quiet and
    # no-window; a no-quiet parameter still takes quiet away.
    rc, out = run([os.path.join(src, "p0"), "-c"], root)
    check("params: -c at run time", rc == 0 and "flags: 49" in out, out)
    rc, out = run([os.path.join(src, "p1"), "-c"], root)
    check("params: no-quiet wins over -c", rc == 0 and "quiet: false flags: 33" in out, out)

    # secure is applied before the script runs; title changes nothing.
    write(os.path.join(src, "data.txt"), "secret")
    write(os.path.join(src, "sec.r"), 'Tovra [Encap: [title "T" secure [file throw]]]\n'
          'print either error? try [read %data.txt] ["refused"] ["read"]\n')
    write(os.path.join(src, "open.r"), 'Tovra [Encap: [title "T"]]\n'
          'print either error? try [read %data.txt] ["refused"] ["read"]\n')
    for name, want in (("sec", "refused"), ("open", "read")):
        rc, out = run([packager, "-q", name + ".r"], src)
        check("params: packaging " + name, rc == 0, out)
        rc, out = run([os.path.join(src, name)], src)
        check("params: %s at run time" % name, rc == 0 and want in out, out)


PRE_MAIN = """Tovra [Title: "Pre" Version: 2.0.0 Encap: [quiet]]
#include %lib/a.r
#if [true] [print "if-true"]
#if [false] [print "if-false"]
#either [1 > 2] [print "either-then"] [print "either-else"]
#either [true] [print "either-a" print "either-b"] [print "either-c"]
x: #do [1 + 2]
print ["do:" x]
#do [none]
probe [#do ['none] #do [none] end]
s: #include-string %data/text.txt
print ["string:" s]
b: #include-binary %data/bytes.bin
print ["binary:" length? b b/1 b/4]
f: #include-files %data [%one.txt %two.txt]
print ["files:" length? f mold f/1 to string! f/2 mold f/3 to string! f/4]
#unknown
print ["packager rsa:" #do [either error? e: try [rsa-generate-key rsa-make-key 512 65537] [form get in disarm e 'id] ["made"]]]
print "end"
"""


def check_preprocessor(bindir, root):
    src = os.path.join(root, "pre")
    write(os.path.join(src, "main.r"), PRE_MAIN)
    # An included file may lack a header, and holds directives of its own,
    # relative to its own directory.
    write(os.path.join(src, "lib", "a.r"), 'print "a-start"\n#include %b.r\nprint "a-end"\n')
    write(os.path.join(src, "lib", "b.r"), 'Tovra [Title: "B"]\nprint ["b" #do [10 * 2]]\n')
    write(os.path.join(src, "data", "text.txt"), "some text")
    write(os.path.join(src, "data", "bytes.bin"), b"\x01\x02\x03\xff", "wb")
    write(os.path.join(src, "data", "one.txt"), "first")
    write(os.path.join(src, "data", "two.txt"), "second")
    write(os.path.join(src, "extra.r"), 'Tovra [Title: "Extra"]\nprint "extra"\n')
    packager = os.path.join(bindir, "tovra-encap-pro")
    rc, out = run([packager, "main.r", "extra.r", "-t", "main.txt"], src)
    check("preprocessor: packaging succeeds", rc == 0, out)
    for w in ("Processing files:", "Code: main.r", "Code: a.r", "Code: b.r", "Text: data/text.txt",
              "Data: data/bytes.bin", "Data: data/one.txt", "Code: extra.r", "Input:   8 files",
              'Title:   "Pre"', "Version: 2.0.0", "Params:  [quiet]", "Output:  main"):
        check("preprocessor: summary shows " + w, w in out, out)
    check("preprocessor: -t saved the script", os.path.exists(os.path.join(src, "main.txt")))
    rc, out = run([os.path.join(src, "main")], root)
    lines = [l for l in out.splitlines()]
    want = ["a-start", "b 20", "a-end", "if-true", "either-else", "either-a", "either-b", "do: 3",
            "[none end]", "string: some text", "binary: 4 1 255",
            'files: 4 %one.txt first %two.txt second',
            # #do runs in the packager, which makes no keys.
            "packager rsa: feature-na", "end", "extra"]
    check("preprocessor: the packaged program's output", lines == want, out)

    # -q: no processing lines, no summary.
    rc, out = run([packager, "-q", "main.r", "-o", "quiet-out"], src)
    check("preprocessor: -q is quiet", rc == 0 and "Processing" not in out and "Code:" not in out
          and "Encapsulation complete" not in out, out)

    # Failures of the preprocessor abort with their message.
    cases = [
        ("noheader.r", "print 1\n", "Missing script header: noheader.r"),
        ("missing.r", 'Tovra []\n#include %nowhere.r\n', "File not found: nowhere.r"),
        ("badname.r", 'Tovra []\n#include 42\n', "Expected a file name: 42"),
        ("badload.r", 'Tovra []\nprint "unclosed\n', "Cannot load file: badload.r"),
    ]
    for name, text, want in cases:
        write(os.path.join(src, name), text)
        rc, out = run([packager, name, "-o", name + ".out"], src)
        check("preprocessor: %s aborts" % name, rc != 0 and want in out and "***ERROR (" in out, out)
        check("preprocessor: %s leaves no output" % name, not os.path.exists(os.path.join(src, name + ".out")))

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def check_header_placement(bindir, root):
    """Whatever comes before the header (comments, blank lines, a byte-order
    mark, other text), the packager finds it as the loader does, and what it
    writes runs; an included file's header is dropped the same way."""
    src = os.path.join(root, "placement")
    body = 'print ["title:" system/script/header/title]\n#include %inc.r\n'
    scripts = {
        "comment.r": '; a comment first\n\nTovra [Title: "C"]\n' + body,
        "bom.r": '\ufeffTovra [Title: "B"]\n' + body,
        "mail.r": 'From: someone\nSubject: a script\n\nTovra [Title: "M"]\n' + body,
        "crlf.r": '\r\nTovra [Title: "R"]\r\n' + body.replace("\n", "\r\n"),
    }
    for name, text in scripts.items():
        write(os.path.join(src, name), text.encode("utf-8"), "wb")
    write(os.path.join(src, "inc.r"), '\ufeff; included\nTovra [Title: "I"]\nprint "included"\n'.encode("utf-8"), "wb")
    shutil.copy(os.path.join(EXAMPLES, "hello.r"), os.path.join(src, "hello.r"))
    for kind in KINDS:
        packager = os.path.join(bindir, "tovra-encap-" + kind)
        for name in sorted(scripts) + ["hello.r"]:
            exe = "%s-%s" % (name[:-2], kind)
            rc, out = package(packager, [name, "-o", exe], src)
            check("placement: %s packages %s" % (kind, name), rc == 0, out)
            if rc != 0:
                continue
            rc, out = run([os.path.join(src, exe)], root)
            if name == "hello.r":
                want = ["Hello from Tovra."]
            else:
                want = ["title: " + scripts[name].split('Title: "')[1][0], "included"]
            check("placement: %s runs %s" % (kind, name),
                  rc == 0 and all(w in out.splitlines() for w in want) and "PROGRAM ERROR" not in out, out)


def check_packager_faults(bindir, root):
    src = os.path.join(root, "faults")
    write(os.path.join(src, "f.r"), HELLO)
    packager = os.path.join(bindir, "tovra-encap-base")

    # A failed write: injected, and through the file size limit.
    exe = os.path.join(src, "f")
    rc, out = run([packager, "f.r"], src, env=env_base(TOVRA_FAIL_WRITE_AFTER="100000"))
    check("faults: a failed write is an error", rc != 0 and "Encap aborted." in out
          and "No errors" not in out, out)
    check("faults: a failed write leaves no executable", not os.path.exists(exe), repr(os.listdir(src)))

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
    rc, out = run([packager, "f.r"], src, preexec=small_files)
    check("faults: a file over the size limit is an error", rc != 0 and "Encap aborted." in out, out)
    check("faults: over the size limit leaves no executable", not os.path.exists(exe), repr(os.listdir(src)))

    # A good output, then a failed rewrite of it: the old one stays whole.
    rc, out = run([packager, "-q", "f.r"], src)
    check("faults: packaging", rc == 0, out)
    good = open(exe, "rb").read()
    rc, out = run([packager, "-q", "f.r"], src, env=env_base(TOVRA_FAIL_WRITE_AFTER="100000"))
    check("faults: a failed rewrite is an error", rc != 0, out)
    check("faults: a failed rewrite keeps the old executable", open(exe, "rb").read() == good)
    check("faults: a failed rewrite leaves no temporary file",
          sorted(os.listdir(src)) == ["f", "f.r"], repr(os.listdir(src)))

    # An output that cannot be made.
    os.makedirs(os.path.join(src, "adir"))
    for target in ("adir", "no/such/dir/x"):
        rc, out = run([packager, "f.r", "-o", target], src)
        check("faults: output %s cannot be created" % target,
              rc != 0 and "Output file cannot be created" in out, out)

    # A source without a suffix would be its own output: refused, untouched.
    write(os.path.join(src, "nosuffix"), HELLO)
    rc, out = run([packager, "nosuffix"], src)
    check("faults: a source without a suffix is refused", rc != 0 and "no suffix" in out, out)
    check("faults: the source without a suffix is untouched", open(os.path.join(src, "nosuffix")).read() == HELLO)
    rc, out = run([packager, "nosuffix", "-o", "named"], src)
    check("faults: it packages with -o", rc == 0, out)
    rc, out = run([packager, "f.r", "-o", "f.r"], src)
    check("faults: -o naming the source is refused", rc != 0 and open(os.path.join(src, "f.r")).read() == HELLO, out)

    # The marker is cleared in the packager's copy by the first call, so a
    # second call in the same run (here one made by #do) finds none.
    write(os.path.join(src, "twice.r"), 'Tovra []\n#do [encapsulate "print 1" %first-call [] none]\n')
    rc, out = run([packager, "twice.r"], src)
    check("faults: a second encapsulate in one run", rc != 0 and "Tovra encap token not found" in out
          and "out-of-range" in out and "Encap aborted." in out, out)
    check("faults: the first call wrote its file", os.path.exists(os.path.join(src, "first-call")))
    check("faults: the second call wrote nothing", not os.path.exists(os.path.join(src, "twice")))

    # A source that does not exist, and the usage.
    rc, out = run([packager, "absent.r"], src)
    check("faults: a missing source", rc != 0 and "File not found: absent.r" in out, out)
    # Without a terminal nobody can press enter: the packager does not ask.
    check("faults: a missing source without a terminal does not wait", "Press enter" not in out, out)
    rc, out = run([packager, "-q", "absent.r"], src)
    check("faults: -q shows no banner", rc != 0 and "Starting" not in out, out)
    rc, out = run([packager, "-h"], src)
    check("faults: usage", "Usage: encap [opts] source-file exe-file" in out
          and "\t-t file : save intermediate script text file" in out, out)
    # No arguments and nothing to read: the first question gets an empty
    # answer, and the packager quits having written nothing.
    before = sorted(os.listdir(src))
    rc, out = run([packager], src)
    check("faults: no arguments asks for the input file",
          "Input file name (Tovra script to encapsulate)? " in out and sorted(os.listdir(src)) == before, out)
    # Asked, both names given.
    rc, out = run([packager], src, stdin=b"f.r\nasked\n")
    check("faults: both names asked for", rc == 0 and "Output file name (f)? " in out
          and os.path.exists(os.path.join(src, "asked")), out)


def check_damaged(bindir, root):
    """A packaged program whose file is not what its header says."""
    src = os.path.join(root, "damaged")
    write(os.path.join(src, "d.r"), HELLO)
    packager = os.path.join(bindir, "tovra-encap-base")
    rc, out = run([packager, "-q", "d.r"], src)
    check("damaged: packaging", rc == 0, out)
    good = open(os.path.join(src, "d"), "rb").read()
    stub = os.path.join(bindir, "stubs", "tovra-stub-base.bin")
    _, h = header_of(stub, good)
    off, klen, plen, slen = h[4], h[5], h[6], h[3]

    def variant(name, data):
        path = os.path.join(src, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o755)
        return path

    def flip(data, at):
        return data[:at] + bytes([data[at] ^ 0x5A]) + data[at + 1:]

    cases = [
        ("truncated", good[:-10], "PROGRAM ERROR: Invalid encapsulated data."),
        ("cut-in-stub", good[:off - 100], None),
        ("appended", good + b"junk", "PROGRAM ERROR: Invalid encapsulated data."),
        ("script-byte", flip(good, off + klen + plen + slen // 2), "PROGRAM ERROR: Invalid encapsulated data."),
        ("params-byte", flip(good, off + klen + plen // 2), "PROGRAM ERROR: Invalid encapsulated data."),
        ("key-byte", flip(good, off + klen // 2), "PROGRAM ERROR: Invalid encapsulated data."),
    ]
    for name, data, want in cases:
        rc, out = run([variant(name, data)], src)
        check("damaged %s: fails" % name, rc != 0 and "header:" not in out, out)
        if want:
            # The message alone: no error report showing the stub's own code.
            check("damaged %s: says so" % name, want in out and "**" not in out and "Starting" not in out, out)

    # strip rewrites the file, so the payload is no longer where the
    # header says.
    strip = shutil.which("strip")
    if strip:
        path = variant("stripped", good)
        subprocess.run([strip, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rc, out = run([path], src)
        check("damaged: strip is detected", rc != 0 and "Invalid encapsulated data." in out, out)

    # The stub alone: nothing stored.
    rc, out = run([stub], src)
    check("damaged: a stub without payload", rc != 0 and "PROGRAM ERROR: Missing encapsulated data." in out, out)
    check("damaged: a stub without payload shows no banner", "Starting" not in out, out)

    # An error in the packaged script fails the run.
    write(os.path.join(src, "e.r"), 'Tovra []\nprint "before"\nundefined-word-here\n')
    rc, out = run([packager, "-q", "e.r"], src)
    rc, out = run([os.path.join(src, "e")], src)
    check("damaged: the script's own error fails the run", rc != 0 and "before" in out
          and "undefined-word-here" in out, out)
    write(os.path.join(src, "q.r"), 'Tovra []\nquit/return 7\n')
    rc, out = run([packager, "-q", "q.r"], src)
    rc, out = run([os.path.join(src, "q")], src)
    check("damaged: the script's quit code is the exit code", rc == 7, out)


# Uncaught errors of each kind, at the end of the script and before more
# of it: each ends the run with a failure status.
FAILING_SCRIPTS = {
    "access": 'Tovra []\nprint "before"\nread %no-such-file.csv\nprint "after"\n',
    "math": 'Tovra []\nprint "before"\nprint 1 / 0\n',
    "script": 'Tovra []\nprint "before"\nundefined-word-here\nprint "after"\n',
    "user": 'Tovra []\nprint "before"\nmake error! "given up"\nprint "after"\n',
    "in a function": 'Tovra []\nprint "before"\nf: does [read %no-such-file.csv]\nf\nprint "after"\n',
}


def check_exit_status(bindir, root):
    """The same failing scripts run by each packaged program and by the
    interpreter editions: a non-zero exit status from every one."""
    src = os.path.join(root, "status")
    runners = []
    for kind in KINDS:
        runners.append(("packaged " + kind, kind))
    for edition in ("tovra-command", "tovra-pro", "tovra-view"):
        if os.path.exists(os.path.join(bindir, edition)):
            runners.append((edition, None))
    for n, (error, text) in enumerate(FAILING_SCRIPTS.items()):
        name = "s%d" % n
        write(os.path.join(src, name + ".r"), text)
        for label, kind in runners:
            if kind:
                exe = os.path.join(src, name + "-" + kind)
                rc, out = package(os.path.join(bindir, "tovra-encap-" + kind), [name + ".r", "-o", exe], src)
                if rc != 0:
                    check("status: packaging with %s" % kind, False, out)
                    continue
                cmd = [exe]
            else:
                cmd = [os.path.join(bindir, label), "-qws", name + ".r"]
            rc, out = run(cmd, src)
            check("status: %s error, %s: non-zero exit" % (error, label),
                  rc != 0 and "before" in out and "after" not in out.splitlines(), "exit %d\n%s" % (rc, out))
            if kind:
                os.remove(cmd[0])   # a sanitizer build's programs are 50-90 MB each


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    bindir = os.path.abspath(ap.parse_args().bin_dir)
    # Packaged programs are whole executables, written and run dozens of
    # times: in memory where the machine has a tmpfs for it.
    shm = "/dev/shm"
    in_memory = os.path.isdir(shm) and os.access(shm, os.W_OK) and shutil.disk_usage(shm).free > (1 << 30)
    root = tempfile.mkdtemp(prefix="tovra-pack-", dir=shm if in_memory else None)
    try:
        check_deliverables(bindir, root)
        check_layout(bindir, root)
        check_format(bindir, root)
        check_params(bindir, root)
        check_preprocessor(bindir, root)
        check_header_placement(bindir, root)
        check_packager_faults(bindir, root)
        check_damaged(bindir, root)
        check_exit_status(bindir, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for f in failures:
        print("FAIL:", f, "\n")
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
