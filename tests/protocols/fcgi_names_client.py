#!/usr/bin/env python3
"""Posts forms of never-seen field names through nginx to a FastCGI responder.

Usage: fcgi_names_client.py HTTP_PORT REQUESTS RESPONDER_PID [CLIENTS [FIELDS]]

CLIENTS connections (default 16) send at once, so the responder always has
the next request waiting.

Each request carries FIELDS fields (default 10) with random names no earlier
request used; the answer must list every name with its value.  The
responder's resident memory is read from /proc after each tenth of the
requests (written to standard error) and at the end.  Prints "answers
N/REQUESTS" and "memory flat" (the end within a quarter of the first
tenth's) or the growth.
"""
import http.client
import random
import sys
import threading
import time


def main():
    port, total = int(sys.argv[1]), int(sys.argv[2])
    pid = int(sys.argv[3])
    clients = int(sys.argv[4]) if len(sys.argv) > 4 else 16
    fields = int(sys.argv[5]) if len(sys.argv) > 5 else 10
    started = time.time()
    lock = threading.Lock()
    state = {"good": 0, "done": 0, "bad": 0, "warm": None, "first_bad": None, "slowest": 0.0, "slow": 0}

    def ask(conn, path, body=None, tries=None):
        # A slow machine (a sanitizer build beside other jobs) can let one
        # exchange time out or lose its kept-alive connection; each request
        # names fields no other did, so sending it again on a new
        # connection is safe.  TRIES, when given, gets how each try ended
        # and when, for the report of a request that never got through.
        for attempt in range(6):
            if attempt:
                time.sleep(min(0.5 * 2 ** attempt, 8))
            began = time.time()
            try:
                if body is None:
                    conn[0].request("GET", path)
                else:
                    conn[0].request("POST", path, body,
                                    {"Content-Type": "application/x-www-form-urlencoded"})
                r = conn[0].getresponse()
                text = r.read().decode("latin-1")
                # nginx answers 502/504 when the responder gave up waiting
                # for a body that a loaded machine sent late.
                if tries is not None:
                    tries.append("%.1f s: %d after %.1f s" % (began - started, r.status, time.time() - began))
                if r.status in (502, 504) and attempt < 5:
                    continue
                return r.status, text
            except (OSError, http.client.HTTPException) as e:
                if tries is not None:
                    tries.append("%.1f s: %r after %.1f s" % (began - started, e, time.time() - began))
                conn[0].close()
                conn[0] = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        return 0, ""

    def rss():
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def client(k):
        rng = random.Random(58 + k)
        conn = [http.client.HTTPConnection("127.0.0.1", port, timeout=30)]
        for i in range(k, total, clients):
            # A responder that keeps failing fails the run: the rest would
            # only wait out the retries.
            if state["bad"] >= 20:
                break
            # The request number in each name makes it one no request used.
            names = ["f%x%s" % (i, "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(8)))
                     for _ in range(fields)]
            values = [str(rng.randrange(10**9)) for _ in names]
            body = "&".join("%s=%s" % nv for nv in zip(names, values))
            tries = []
            began = time.time()
            status, text = ask(conn, "/", body, tries)
            took = time.time() - began
            text = text.replace("\r\n", "\n")
            want = "".join("%s=%s\n" % nv for nv in zip(names, values))
            with lock:
                if status == 200 and text == want:
                    state["good"] += 1
                else:
                    state["bad"] += 1
                    if state["first_bad"] is None:
                        state["first_bad"] = (i, status, text[:200], tries)
                state["done"] += 1
                state["slowest"] = max(state["slowest"], took)
                state["slow"] += took > 1
                if state["done"] % max(1, total // 10) == 0:
                    now = rss()
                    if state["warm"] is None:
                        state["warm"] = now
                    sys.stderr.write("rss %s kB after %d requests, %.0f s\n"
                                     % (now, state["done"], time.time() - started))
        conn[0].close()

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    good, warm, first_bad = state["good"], state["warm"], state["first_bad"]
    last = rss()
    print("answers %d/%d" % (good, total))
    if first_bad:
        print("first wrong answer:", first_bad)
    if warm is None or last is None:
        print("memory unknown")
    elif last <= warm * 1.25 + 4096:
        print("memory flat")
    else:
        print("memory grew from %d kB to %d kB" % (warm, last))
    sys.stderr.write("rss %s kB after warm-up, %s kB at the end\n" % (warm, last))
    sys.stderr.write("slowest request %.1f s, %d over 1 s, %.0f s in all\n"
                     % (state["slowest"], state["slow"], time.time() - started))
    ask([http.client.HTTPConnection("127.0.0.1", port, timeout=30)], "/?quit")


main()
