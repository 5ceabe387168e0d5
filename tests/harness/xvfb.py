"""A private X display for the drivers that open windows.

Xvfb picks a free display number itself (-displayfd), without key
auto-repeat (-r: a key the driver sends arrives once, however slowly the
interpreter reads it), and the server is only handed out once it takes
clients; one that does not is replaced, a few times over.
"""

import os
import subprocess
import time


def _takes_clients(env):
    try:
        return subprocess.run(["xdotool", "getmouselocation"], capture_output=True, env=env,
                              timeout=20).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def start_xvfb(screen="1024x768x24", attempts=10, wait_seconds=15):
    """Starts Xvfb; answers (process, environment with DISPLAY) or (None, None)."""
    for attempt in range(attempts):
        time.sleep(0.2 * attempt)
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp",
                                 "-noreset", "-r"], pass_fds=[wfd], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(wfd)
        display = ":" + os.read(rfd, 32).decode().strip()
        os.close(rfd)
        env = dict(os.environ, DISPLAY=display)
        end = time.time() + wait_seconds
        while time.time() < end:
            if _takes_clients(env):
                return xvfb, env
            if xvfb.poll() is not None:
                break
            time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
    return None, None
