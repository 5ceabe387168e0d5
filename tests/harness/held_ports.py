#!/usr/bin/env python3
"""Waits until a server started in the background holds its ports.

Usage: held_ports.py PID-FILE [--udp] [--seconds S] PORT...

For servers that cannot listen on port 0 and say which port they got
(nginx, spawn-fcgi, dovecot, dnsmasq): the test picks ports, starts the
server on them and asks this script whether the server itself now listens
on each, 127.0.0.1, by the sockets of the process in PID-FILE and of its
children.  A connect would not tell: a server of a test running beside
this one may have taken the port in between.

Exit status: 0 all held by the server; 2 the server is gone or another
process listens on one of the ports (the caller starts it again on fresh
ones); 1 the time ran out (the message says which ports were missing).
"""

import os
import sys
import time


def children_map():
    kids = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and brackets: the fields after it
        # start past the last ')'.
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(d))
    return kids


def tree(root):
    kids, out, todo = children_map(), [], [root]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def socket_inodes(pids):
    inodes = set()
    for p in pids:
        try:
            for fd in os.listdir(f"/proc/{p}/fd"):
                try:
                    link = os.readlink(f"/proc/{p}/fd/{fd}")
                except OSError:
                    continue
                if link.startswith("socket:["):
                    inodes.add(link[8:-1])
        except OSError:
            continue
    return inodes


def bound(udp):
    """{port: set of inodes} of the loopback (or any-address) listeners."""
    out = {}
    with open("/proc/net/udp" if udp else "/proc/net/tcp") as f:
        next(f)
        for line in f:
            field = line.split()
            addr, port = field[1].split(":")
            state, inode = field[3], field[9]
            if addr not in ("0100007F", "00000000"):
                continue
            if udp or state == "0A":
                out.setdefault(int(port, 16), set()).add(inode)
    return out


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def main(argv):
    udp, seconds, args = False, 20.0, []
    it = iter(argv)
    for a in it:
        if a == "--udp":
            udp = True
        elif a == "--seconds":
            seconds = float(next(it))
        else:
            args.append(a)
    pid_file, ports = args[0], [int(p) for p in args[1:]]
    deadline = time.monotonic() + seconds
    pid = None
    while time.monotonic() < deadline:
        if pid is None:
            try:
                with open(pid_file) as f:
                    pid = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                time.sleep(0.02)
                continue
        # The listeners first: any of them that is the server's was made
        # before its sockets are looked at, so it is among them.
        held = bound(udp)
        ours = socket_inodes(tree(pid))
        if all(held.get(p, set()) & ours for p in ports):
            return 0
        if not alive(pid):
            print(f"held_ports: the server ({pid}) ended before it held {ports}", file=sys.stderr)
            return 2
        taken = [p for p in ports if held.get(p) and not held[p] & ours]
        if taken:
            print(f"held_ports: another process listens on {taken}", file=sys.stderr)
            return 2
        time.sleep(0.02)
    print(f"held_ports: ports {ports} not held by {pid} after {seconds} s", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
