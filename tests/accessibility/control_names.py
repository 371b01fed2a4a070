#!/usr/bin/python3
"""Every control of the record and settings screens has a name a screen reader can read.

Starts the program with a fresh settings folder and Qt's accessibility bridge on, reads its
accessible tree through AT-SPI as a screen reader does, presses the settings button with the
pointer (xdotool), and reads the settings screen's tree too. Usage: control_names.py ZARNU
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_LINK,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SLIDER,
}


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def controls(accessible):
    """(role name, name) of every control on screen under `accessible`."""
    found = []
    if accessible.getRole() in CONTROL_ROLES and showing(accessible):
        found.append((accessible.getRoleName(), accessible.name))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            found.extend(controls(child))
    return found


def application(pid, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def wait_for(app, wanted, seconds=10):
    """The controls once those named in `wanted` are all showing, or what showed at the end."""
    deadline = time.monotonic() + seconds
    while True:
        shown = controls(app)
        names = {name for _, name in shown}
        if wanted <= names or time.monotonic() > deadline:
            return shown
        time.sleep(0.2)


def check(screen, shown, wanted):
    failures = []
    for role, name in shown:
        if not name.strip():
            failures.append(f"{screen}: a {role} without a name")
    missing = wanted - {name for _, name in shown}
    if missing:
        failures.append(f"{screen}: no control named {sorted(missing)}; shown: {shown}")
    return failures


def main():
    program = sys.argv[1]
    # Qt reaches the accessibility bus through the session bus; it is started before the app.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True,
                   stdout=subprocess.DEVNULL)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       XDG_CONFIG_HOME=tempfile.mkdtemp())
    app_process = subprocess.Popen([program], env=environment)
    failures = []
    try:
        app = application(app_process.pid)
        if app is None:
            print("The program never appeared on the accessibility bus.")
            return 1
        record = {"Settings", "Record"}
        shown = wait_for(app, record)
        failures += check("record screen", shown, record)
        if not any(name.startswith("Languages: ") for _, name in shown):
            failures.append(f"record screen: the languages are not named; shown: {shown}")

        window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(app_process.pid)],
                                check=True, capture_output=True, text=True).stdout.split()[-1]
        # The settings button: 24 px at the right end of the header, 12 px in, below the title bar.
        subprocess.run(["xdotool", "mousemove", "--window", window, "376", "56", "click", "1"],
                       check=True)
        # The rows that fit in the window; the ones below it are not showing until scrolled to.
        settings = {"Back", "Microphone", "Input Device", "Output Device", "Translate from",
                    "To", "theme"}
        failures += check("settings screen", wait_for(app, settings), settings)
    finally:
        app_process.terminate()
        app_process.wait(10)
    for failure in failures:
        print(failure)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
