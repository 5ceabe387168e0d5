#!/usr/bin/env python3
"""The installer window under Xvfb, driven by xdotool.

Each run starts the graphical edition with --reinstall and no script in a
fresh HOME, so the installer opens its window.  The driver clicks through
the agreement and folders panels and then checks what the run left behind:
the program copy, the shortcuts chosen, the association and the registry
record; a program folder that cannot be made stops the install with that
step named; running without installing leaves only the data folder and its
marker; Cancel leaves nothing.  A plain first start shows the installer,
later ones do not.  The uninstaller removes it all, the data folder only
once its deletion is confirmed.

The faces' places come from the installer's own panels, printed by a script
run of the same edition, so the clicks follow the layout.

Usage: install_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import filecmp
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xvfb import SKIP, check, failures, interpreter, on_display, run  # noqa: E402
from xkeys import LogSession, search_once  # noqa: E402

PLACES = r'''Tovra []
foreach [name lay] reduce [
    "agree" ctx-install/agree-panel "folders" ctx-install/folders-panel "progress" ctx-install/progress-panel
    "uninstall" ctx-install/uninstall-panel "confirm" ctx-install/confirm-panel
] [
    foreach f lay/pane [if f/var [print ["at" name f/var f/offset f/size]]]
]
'''

# What a later run finds: the registry record and the association.
FOUND = r'''Tovra []
reg: ctx-install/registered? "Tovra" system/product
print either reg [reduce [reg/1 = system/version to-local-file reg/2 to-local-file reg/3]] ["none"]
print mold ctx-install/associated-file? system/product
'''


def script(binary, env, home, text):
    path = os.path.join(home, "driver-script.r")
    with open(path, "w") as f:
        f.write(text)
    quiet = {k: v for k, v in env.items() if k != "DISPLAY"}
    quiet.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    r = run([binary, "-qws", path], quiet, cwd=home)
    os.remove(path)
    return r.stdout


def places_of(binary, env, home):
    places = {}
    for line in script(binary, env, home, PLACES).splitlines():
        parts = line.split()
        if len(parts) == 5 and parts[0] == "at":
            (x, y), (w, h) = (map(int, parts[3].split("x")), map(int, parts[4].split("x")))
            places[parts[2]] = (x + w // 2, y + h // 2, x, y, w, h)
    return places


class Installer(LogSession):
    """One run of the edition with --reinstall in its own HOME."""

    def __init__(self, binary, env, home, args=("--reinstall",), title="Installer"):
        super().__init__([binary, *args], dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")), home,
                         os.path.join(home, "..", os.path.basename(home) + ".log"))
        # The window, or the run's end when it shows none.
        self.wid = None
        end = time.time() + 20
        while time.time() < end and self.proc.poll() is None:
            ids, _ = search_once(self.env, "^Tovra - " + title + "$", visible=True)
            if ids:
                self.wid = ids[-1]
                time.sleep(0.8)
                break
            time.sleep(0.1)

    def click(self, place):
        run(["xdotool", "windowfocus", "--sync", self.wid], self.env)
        run(["xdotool", "mousemove", "--window", self.wid, str(place[0]), str(place[1])], self.env)
        time.sleep(0.05)
        run(["xdotool", "click", "1"], self.env)
        time.sleep(0.4)

    def replace_field(self, place, text):
        # The caret goes to the field's end; the old text is rubbed out.
        self.click(place)
        run(["xdotool", "key", "--window", self.wid, "End"], self.env)
        run(["xdotool", "key", "--window", self.wid, "--repeat", "120", "--delay", "5", "BackSpace"], self.env)
        run(["xdotool", "type", "--window", self.wid, "--delay", "20", text], self.env)
        time.sleep(0.3)

    def ended(self, timeout=15):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def up(self, what):
        """Whether the window showed; the check what fails when it did not."""
        check(what, self.wid is not None, self.text())
        return self.wid is not None


def no_record(binary, env, home, what):
    """The check what: a later run in home finds no registry record."""
    out = script(binary, env, home, FOUND).split("\n")
    check(what, out[0] == "none", "\n".join(out))


def new_home(tmp, name):
    home = os.path.join(tmp, name)
    os.mkdir(home)
    return home


def wait_for_file(path, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.1)
    return False


def install(binary, env, tmp, places):
    home = new_home(tmp, "install")
    data = os.path.join(home, ".local", "share")
    with Installer(binary, env, home) as s:
        if not s.up("the installer window opens"):
            return
        s.click(places["btn-agree"])
        # The programs-menu group is not wanted this time.
        s.click(places["c-group"])
        s.click(places["btn-install"])
        check("installing writes the registry record",
              wait_for_file(os.path.join(home, ".config", "tovra", "registry")), s.text())
        time.sleep(1.5)
        check("the installer waits for Close", s.proc.poll() is None, s.text())
        s.click(places["btn-close"])
        check("Close ends the run", s.ended() == 0, s.text())
        check("a completed install reports no failure", "Installation failed" not in s.text(), s.text())
    prog = os.path.join(data, "tovra", "view", "tovra")
    check("the program is copied to the program folder", os.path.exists(prog) and filecmp.cmp(prog, binary, False))
    check("the program copy can be run", os.access(prog, os.X_OK))
    check("the desktop shortcut is made", os.path.exists(os.path.join(home, "Desktop", "Tovra View.desktop")))
    check("no programs-menu group when unchecked", not os.path.exists(os.path.join(data, "applications", "tovra")))
    out = script(binary, env, home, FOUND).replace(home, "HOME").split("\n")
    check("the registry record names the version and the folders",
          out[0] == "true HOME/.local/share/tovra/view/ HOME/.local/share/tovra/", "\n".join(out))
    check("the .r files are associated", out[1:2] == ['"text/x-tovra"'], "\n".join(out))


def failing_step(binary, env, tmp, places):
    home = new_home(tmp, "failing")
    blocker = os.path.join(home, "blocker")
    with open(blocker, "w") as f:
        f.write("a file where a folder would go")
    with Installer(binary, env, home) as s:
        if not s.up("the installer window opens again"):
            return
        s.click(places["btn-agree"])
        s.replace_field(places["f-home"], os.path.join(blocker, "prog"))
        s.click(places["btn-install"])
        time.sleep(1.5)
        check("a failed install waits for Close", s.proc.poll() is None, s.text())
        s.click(places["btn-close"])
        check("a failed install ends the run with a failure status", s.ended() == 1, s.text())
    check("later steps do not run", not os.path.exists(os.path.join(home, ".local", "share", "tovra")))
    no_record(binary, env, home, "no registry record after a failed install")


def ended_by(binary, env, home, place, opens, ends):
    """The installer in home, ended at once by a click at place; answers
    whether its window opened (the checks opens and ends say how it went)."""
    with Installer(binary, env, home) as s:
        if not s.up(opens):
            return False
        s.click(place)
        check(ends, s.ended() == 0, s.text())
    return True


def bypass(binary, env, tmp, places):
    home = new_home(tmp, "bypass")
    if not ended_by(binary, env, home, places["btn-bypass"],
                    "the installer window opens for running without installing",
                    "running without installing ends the installer"):
        return
    data = os.path.join(home, ".local", "share", "tovra")
    check("the bypass marker is written in the data folder", os.path.isfile(os.path.join(data, "bypass-install")))
    check("nothing is installed when bypassing", not os.path.exists(os.path.join(data, "view")))
    no_record(binary, env, home, "no registry record when bypassing")


def cancel(binary, env, tmp, places):
    home = new_home(tmp, "cancel")
    if ended_by(binary, env, home, places["btn-cancel"], "the installer window opens for cancelling",
                "Cancel ends the installer"):
        check("Cancel writes nothing", not os.path.exists(os.path.join(home, ".local", "share", "tovra")))


def first_start(binary, env, tmp, places):
    """A start without the install options: the installer only when nothing
    was installed or bypassed, and never with --noinstall."""
    home = new_home(tmp, "first")
    probe = ["-qv", "--do", "quit/return 7"]
    with Installer(binary, env, home, ["--noinstall", *probe]) as s:
        check("--noinstall never shows the installer", s.ended() == 7 and s.wid is None, s.text())
    with Installer(binary, env, home, probe) as s:
        if not s.up("a first start shows the installer"):
            return
        s.click(places["btn-agree"])
        s.click(places["btn-install"])
        time.sleep(1.5)
        s.click(places["btn-close"])
        check("the first start ends after installing", s.ended() == 0, s.text())
    with Installer(binary, env, home, probe) as s:
        check("a second start after an install does not show the installer", s.ended() == 7 and s.wid is None,
              s.text())
    # Running without installing also lets the next start through.
    home = new_home(tmp, "first-bypass")
    with Installer(binary, env, home, probe) as s:
        if s.wid:
            s.click(places["btn-bypass"])
        check("bypassing ends the first start", s.wid is not None and s.ended() == 0, s.text())
    with Installer(binary, env, home, probe) as s:
        check("a start after bypassing does not show the installer", s.ended() == 7 and s.wid is None, s.text())


def uninstall(binary, env, tmp, places):
    """The uninstaller window, on the homes the cases above installed in."""
    home = os.path.join(tmp, "install")
    data = os.path.join(home, ".local", "share")
    with Installer(binary, env, home, ["--uninstall"], "Uninstaller") as s:
        if not s.up("the uninstaller window opens"):
            return
        s.click(places["c-remove-data"])
        s.click(places["btn-uninstall"])
        check("deleting the data folder waits for its confirmation", os.path.isdir(os.path.join(data, "tovra")))
        s.click(places["btn-delete"])
        time.sleep(1)
        s.click(places["btn-close"])
        check("Close ends the uninstaller", s.ended() == 0, s.text())
    check("the confirmed data folder is deleted, with the program", not os.path.exists(os.path.join(data, "tovra")))
    check("the desktop shortcut is removed", not os.path.exists(os.path.join(home, "Desktop", "Tovra View.desktop")))
    out = script(binary, env, home, FOUND).split("\n")
    check("the record and the association are removed", out[:2] == ["none", "none"], "\n".join(out))

    # Without the box checked the data folder stays; the marker goes.
    home = os.path.join(tmp, "bypass")
    data = os.path.join(home, ".local", "share", "tovra")
    with Installer(binary, env, home, ["--uninstall"], "Uninstaller") as s:
        if not s.up("the uninstaller window opens again"):
            return
        s.click(places["btn-uninstall"])
        time.sleep(1)
        s.click(places["btn-close"])
        check("the uninstaller ends", s.ended() == 0, s.text())
    check("the bypass marker is deleted", not os.path.exists(os.path.join(data, "bypass-install")))
    check("an unconfirmed data folder stays", os.path.isdir(data))


def main():
    binary = interpreter()
    if not binary:
        return SKIP
    binary = os.path.abspath(binary)

    def cases(env):
        with tempfile.TemporaryDirectory() as tmp:
            env = {k: v for k, v in env.items() if not k.startswith("XDG_")}
            places = places_of(binary, env, tmp)
            wanted = ["btn-agree", "btn-bypass", "btn-cancel", "c-group", "f-home", "btn-install", "btn-close",
                      "c-remove-data", "btn-uninstall", "btn-delete"]
            check("the panels' faces are known", all(w in places for w in wanted), str(places))
            if not failures:
                for case in (install, failing_step, bypass, cancel, first_start, uninstall):
                    case(binary, env, tmp, places)
    return on_display(cases)


if __name__ == "__main__":
    sys.exit(main())
