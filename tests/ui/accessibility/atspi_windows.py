#!/usr/bin/env python3
"""The program's windows as a screen reader meets them on a Linux desktop.

Starts the real program on a small map, on a virtual display of its own and a session bus of its
own, and reads it through the desktop's accessibility bus (AT-SPI), as a screen reader does:
every control of the main window is found by its role and name, keys pressed in the weapon list
move the selection to the entries read back, a name typed into Select Matching selects its spawn
point, the overview reads as a window of its own whose colour legend selects the spawn points of
an entry, and the About window closes by its OK button. The program then leaves by File > Exit.

    atspi_windows.py PROGRAM MAP SETTINGS

Exits 77 (skipped) with the reason when the desktop's accessibility packages or the virtual
display are missing (scripts/install-deps.sh installs them).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
# Long enough for the sanitizer build on a loaded two-core machine; a run takes a few seconds.
TIMEOUT = 60.0
POLL = 0.05


def skip(reason):
    print(f"SKIPPED: {reason} (scripts/install-deps.sh installs it)")
    sys.exit(SKIPPED)


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def running(process):
    code = process.poll()
    return "runs" if code is None else f"ended with {code}"


def on_the_bus(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    return ", ".join(f"{a.name} (process {a.get_process_id()}: " +
                     ", ".join(f'{w.getRoleName()} "{w.name}"' for w in entries(a)) + ")"
                     for a in apps if a is not None) or "nothing"


def wait_for(what, probe, state=None, timeout=TIMEOUT):
    """Polls `probe` until it gives something true and returns that; fails after `timeout`,
    telling what `state` gives, if given."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = probe()
            if found:
                return found
        except Exception as error:  # the bus may answer for an object that has just gone
            last_error = error
        time.sleep(POLL)
    fail(f"timed out waiting for {what}" + (f" ({last_error!r})" if last_error else "") +
         (f"; {state()}" if state else ""))


def start_display():
    """A virtual display of its own: the server names the free display it took once it is ready."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        fail("the virtual display did not start")
    return server, ":" + number.decode().strip()


def role_and_name(acc):
    return acc.getRoleName(), acc.name


def walk(acc, path=""):
    """Every object under `acc`, each with its path from the window down."""
    here = f'{path} / {acc.getRoleName()} "{acc.name}"'
    yield acc, here
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            fail(f"{here}: child {i} is missing")
        yield from walk(child, here)


def app_window(pyatspi, pid, name, role=None):
    """The window `name` (a frame unless `role` says otherwise) of the program running as `pid`,
    once it is on the bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            for frame in entries(app):
                if (frame.getRole() == (role or pyatspi.ROLE_FRAME) and frame.name == name and
                        frame.getState().contains(pyatspi.STATE_SHOWING)):
                    return frame
    return None


def main_window(pyatspi, pid):
    return app_window(pyatspi, pid, "Tambrix Beta")


def find(window, role, name):
    for acc, _ in walk(window):
        if role_and_name(acc) == (role, name):
            return acc
    return None


def entries(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def selected_entries(pyatspi, acc):
    return [e.name for e in entries(acc) if e.getState().contains(pyatspi.STATE_SELECTED)]


def check_controls(pyatspi, window, expected):
    """Every control shown has a name, no two share one, and the `expected` ones (role and name)
    are there."""
    faults = []
    names = {}
    present = set()
    for acc, path in walk(window):
        role, name = role_and_name(acc)
        present.add((role, name))
        state = acc.getState()
        if role == "separator" or not state.contains(pyatspi.STATE_SHOWING):
            continue  # menus not open, notes with nothing to say
        if not name.strip():
            faults.append(f"{path} has no name")
        if role == "list item":
            continue  # entries are named by their texts, which may repeat
        if name in names:
            faults.append(f"two controls share a name:\n    {names[name]}\n    {path}")
        names[name] = path
    for control in expected:
        if control not in present:
            faults.append(f'{control[0]} "{control[1]}" is missing')
    if faults:
        print("found:\n  " + "\n  ".join(f'{r} "{n}"' for r, n in sorted(present)))
        fail("\n  ".join(faults))


# The controls of the main window a reader must find, by role and name.
MAIN_WINDOW = [
    ("frame", "Tambrix Beta"),
    ("menu bar", "Menu bar"),
    ("menu item", "File"),
    ("popup menu", "File menu"),
    ("menu item", "Open VMF"),
    ("menu item", "Exit"),
    ("popup menu", "Edit menu"),
    ("menu item", "Select Matching..."),
    ("menu item", "Map Overview"),
    ("menu item", "Create Loadout"),
    ("menu item", "About"),
    ("panel", "WeaponSpawns - 3"),
    ("list", "Weapon spawn points"),
    ("panel", "WeaponControl"),
    ("label", "Weapon delay: no spawn point selected"),
    ("scroll bar", "Weapon entity delay"),
    ("combo box", "Weapon"),
    ("list", "Weapon choices"),
    ("panel", "ItemSpawns - 2"),
    ("list", "Item spawn points"),
    ("panel", "ItemControl"),
    ("label", "Item delay: no spawn point selected"),
    ("scroll bar", "Item entity delay"),
    ("combo box", "Item"),
    ("list", "Item choices"),
    ("status bar", "Status bar"),
]


def run(program, map_path, settings, work):
    """On the bus of its own and the display in DISPLAY: the program started, read and left."""
    import pyatspi

    window_process = None
    try:
        # The example map with one weapon spawn point named empty.
        with open(map_path, encoding="latin-1") as f:
            text = f.read()
        nameless = text.replace('"uniquename" "weapon_spawn_bridge"', '"uniquename" ""')
        if nameless == text:
            fail(f"{map_path} has no weapon_spawn_bridge to take the name of")
        map_copy = os.path.join(work, "map.vmf")
        with open(map_copy, "w", encoding="latin-1") as f:
            f.write(nameless)
        settings_copy = os.path.join(work, "appinfo.ini")
        shutil.copyfile(settings, settings_copy)

        env = dict(os.environ)
        for name in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        home = os.path.join(work, "home")
        os.makedirs(home)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            # What the program remembers per user stays in the test's folder.
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        })
        # The reader is on the bus first, as a screen reader is, and so hears of the program
        # when it comes.
        _ = pyatspi.Registry.getDesktop(0).childCount
        window_process = subprocess.Popen([program, "--settings", settings_copy, map_copy], env=env)
        window = wait_for("the main window with the map's spawn points on the bus",
                          lambda: (w := main_window(pyatspi, window_process.pid)) and
                          find(w, "panel", "WeaponSpawns - 3") and w,
                          lambda: f"the program {running(window_process)}; on the bus: " +
                          on_the_bus(pyatspi))
        check_controls(pyatspi, window, MAIN_WINDOW)

        weapons = find(window, "list", "Weapon spawn points")
        names = [e.name for e in entries(weapons)]
        if names != ["weapon_spawn_hall", "(empty name)", "weapon_spawn_tower"]:
            fail(f"the weapon list reads {names}")
        if selected_entries(pyatspi, weapons):
            fail("an entry is selected before any was chosen")

        # The window takes the keys of the display, the list the focus through the bus.
        found = subprocess.run(
            ["xdotool", "search", "--pid", str(window_process.pid), "--name", "^Tambrix Beta$"],
            env=env, capture_output=True, text=True, timeout=TIMEOUT)
        window_ids = found.stdout.split()
        if not window_ids:
            fail("the main window is not on the display")
        subprocess.run(["xdotool", "windowfocus", "--sync", window_ids[0]], env=env, check=True,
                       timeout=TIMEOUT)
        wait_for("the main window to be active",
                 lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
        weapons.queryComponent().grabFocus()
        wait_for("the weapon list to have the focus",
                 lambda: weapons.getState().contains(pyatspi.STATE_FOCUSED))
        for key, expected in (("End", "weapon_spawn_tower"), ("Up", "(empty name)")):
            subprocess.run(["xdotool", "key", key], env=env, check=True, timeout=TIMEOUT)
            wait_for(f"{expected} to be the selected entry after {key}",
                     lambda: selected_entries(pyatspi, weapons) == [expected])
        # The group below shows the delay of the entry chosen, in delays from 1 to 60.
        value = find(window, "scroll bar", "Weapon entity delay").queryValue()
        if (value.minimumValue, value.maximumValue) != (1, 60):
            fail(f"the delay bar runs from {value.minimumValue} to {value.maximumValue}")
        delay = int(value.currentValue)
        wait_for(f"the delay label to tell the delay {delay}",
                 lambda: find(window, "label", f"Weapon delay: {delay}"))
        # The pick list keeps its name; its choice is the one entry selected in its list.
        choices = find(find(window, "combo box", "Weapon"), "list", "Weapon choices")
        chosen = selected_entries(pyatspi, choices)
        if len(chosen) != 1 or chosen[0] not in ("None", "weapon_alpha", "weapon_beta"):
            fail(f"the weapon pick list shows {chosen} as chosen")

        # Ctrl+F opens Select Matching in a window of its own with the focus in its field; a
        # name typed there and Return select the spawn point, back in the list.
        subprocess.run(["xdotool", "key", "ctrl+f"], env=env, check=True, timeout=TIMEOUT)
        select = wait_for("the Select Matching window on the bus",
                          lambda: app_window(pyatspi, window_process.pid, "Select Matching"))
        field = find(select, "text", "Select spawn points matching")
        if field is None:
            fail("the Select Matching window has no field named \"Select spawn points matching\"")
        wait_for("the field to have the focus",
                 lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
        subprocess.run(["xdotool", "type", "--delay", "20", "TOWER"], env=env, check=True,
                       timeout=TIMEOUT)
        wait_for("the field to hold the name typed",
                 lambda: field.queryText().getText(0, -1) == "TOWER")
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=TIMEOUT)
        wait_for("weapon_spawn_tower to be selected by its name",
                 lambda: selected_entries(pyatspi, weapons) == ["weapon_spawn_tower"])
        wait_for("the weapon list to have the focus again",
                 lambda: weapons.getState().contains(pyatspi.STATE_FOCUSED))

        # The overview (Ctrl+M) is a window of its own with the map as a picture.
        subprocess.run(["xdotool", "key", "ctrl+m"], env=env, check=True, timeout=TIMEOUT)
        overview = wait_for("the Map Overview on the bus",
                            lambda: app_window(pyatspi, window_process.pid,
                                               "Map Overview - map.vmf"))
        wait_for("the overview's picture", lambda: find(overview, "canvas", "Map picture"))
        check_controls(pyatspi, overview, [("canvas", "Map picture")])

        # Coloured by weapon or item, the overview has a legend whose entries a reader presses
        # to select their spawn points.
        find(window, "menu item", "Weapon or item").queryAction().doAction(0)
        legend = wait_for("the colour legend in the overview",
                          lambda: [acc for acc, _ in walk(overview)
                                   if acc.getRoleName() == "push button" and
                                   acc.name.startswith("Weapon ") and
                                   acc.getState().contains(pyatspi.STATE_SHOWING)])
        check_controls(pyatspi, overview, [("canvas", "Map picture")])
        entry = legend[0]
        count = int(entry.name.rsplit(", ", 1)[1].split(" ")[0])
        press = entry.queryAction()
        press.doAction([press.getName(i) for i in range(press.nActions)].index("Press"))
        wait_for(f"the {count} spawn points of \"{entry.name}\" to be selected",
                 lambda: len(selected_entries(pyatspi, weapons)) == count)

        # Help > About, by its keys in the main window, shows a window that only its OK button
        # closes. (Asked through the bus, the command would answer only once the window closed.)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_ids[0]], env=env, check=True,
                       timeout=TIMEOUT)
        wait_for("the main window to be active again",
                 lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
        subprocess.run(["xdotool", "key", "alt+h"], env=env, check=True, timeout=TIMEOUT)
        wait_for("the Help menu to open",
                 lambda: find(window, "popup menu", "Help menu").getState().contains(
                     pyatspi.STATE_SHOWING))
        subprocess.run(["xdotool", "key", "a"], env=env, check=True, timeout=TIMEOUT)
        about = wait_for("the About window on the bus",
                         lambda: app_window(pyatspi, window_process.pid, "About Tambrix ",
                                            pyatspi.ROLE_DIALOG))
        check_controls(pyatspi, about, [("image", "Tambrix banner"), ("push button", "OK")])
        ok = find(about, "push button", "OK").queryAction()
        ok.doAction([ok.getName(i) for i in range(ok.nActions)].index("Press"))
        wait_for("the About window to close",
                 lambda: app_window(pyatspi, window_process.pid, "About Tambrix ",
                                    pyatspi.ROLE_DIALOG) is None)

        # The program leaves as the user leaves it, by File > Exit, with nothing wrong.
        exit_item = find(window, "menu item", "Exit")
        exit_item.queryAction().doAction(0)
        try:
            code = window_process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the program did not leave by File > Exit")
        window_process = None
        if code != 0:
            fail(f"the program ended with {code}")
        print("The main window reads as it should through the accessibility bus.")
    finally:
        if window_process is not None:
            window_process.kill()
            window_process.wait()


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, map_path, settings = sys.argv[1:4]
    if len(sys.argv) == 6 and sys.argv[4] == "--on-own-bus":
        run(program, map_path, settings, sys.argv[5])
        return 0
    try:
        import pyatspi  # noqa: F401 (only whether it is there)
    except ImportError:
        skip("python3-pyatspi is not installed")
    for tool, package in (("dbus-run-session", "dbus"), ("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                          ("/usr/libexec/at-spi-bus-launcher", "at-spi2-core")):
        if shutil.which(tool) is None:
            skip(f"{tool} is missing: the package {package} is not installed")
    work = tempfile.mkdtemp(prefix="tambrix-atspi-")
    server = None
    try:
        server, display = start_display()
        # A session bus of its own, on which the accessibility bus starts when first asked for.
        # The accessibility bus keeps its socket in the runtime folder under the display's
        # name: each run has a folder of its own, so that runs side by side never meet.
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        inner = subprocess.run(
            ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), program,
             map_path, settings, "--on-own-bus", work], env=env, timeout=5 * TIMEOUT)
        return inner.returncode
    except subprocess.TimeoutExpired:
        fail("the run on its own bus did not end")
    finally:
        if server is not None:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
