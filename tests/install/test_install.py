"""The install tree, its desktop entry and metainfo, the Debian package, and
the packaged program started from its menu entry under Xvfb."""
import configparser
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess

import pytest

from conftest import BUILD, ROOT, cache_value, files_under, load_app_fixtures, run


# The program and the helper it starts for the update check.
PROGRAMS = ("orvane", "orvane-fetch")


def tree_files(ids):
    i, p = ids["identifier"], ids["package"]
    icons = [f"share/icons/hicolor/{s}/apps/{i}.png" for s in ("16x16", "32x32", "128x128", "128x128@2", "256x256")]
    return sorted([*(f"bin/{name}" for name in PROGRAMS), f"share/applications/{i}.desktop",
                   f"share/metainfo/{i}.metainfo.xml", f"share/doc/{p}/copyright", f"share/doc/{p}/changelog.gz",
                   *icons])


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path)
    return parser["Desktop Entry"]


def png_size(path):
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path} is not a PNG"
    return struct.unpack(">II", data[16:24])


def test_install_puts_exactly_the_program_and_its_desktop_files(prefix, ids):
    assert files_under(prefix) == tree_files(ids)
    for name in PROGRAMS:
        assert os.access(prefix / "bin" / name, os.X_OK), name


@pytest.mark.parametrize("folder, pixels, drawn", [
    ("16x16", 16, "default.png"),
    ("32x32", 32, "decoy/32x32.png"),
    ("128x128", 128, "decoy/128x128.png"),
    ("128x128@2", 256, "decoy/128x128@2x.png"),
    ("256x256", 256, "decoy/128x128@2x.png"),
])
def test_icons_are_the_drawn_notepad_at_their_sizes(prefix, ids, folder, pixels, drawn):
    icon = prefix / "share" / "icons" / "hicolor" / folder / "apps" / f"{ids['identifier']}.png"
    assert png_size(icon) == (pixels, pixels)
    assert icon.read_bytes() == (BUILD / "icons" / drawn).read_bytes()


def test_desktop_entry_validates_and_launches_the_installed_program(prefix, ids):
    path = prefix / "share" / "applications" / f"{ids['identifier']}.desktop"
    proc = run("desktop-file-validate", path)
    # Only a hint may remain: Security could go with Settings or System too.
    assert not re.search(r": (error|warning):", proc.stdout), proc.stdout
    entry = desktop_entry(path)
    assert entry["Type"] == "Application"
    assert entry["Name"] == ids["name"]
    assert entry["Icon"] == ids["identifier"]
    assert entry["Categories"] == "Utility;Security;"
    assert entry["StartupWMClass"] == ids["window_class"]
    assert entry["Terminal"] == "false"
    # Found through PATH, the way a menu starts it from /usr/bin.
    assert (prefix / "bin" / entry["Exec"]).is_file() and entry["TryExec"] == entry["Exec"]


def test_metainfo_validates_and_points_at_the_entry(prefix, ids):
    path = prefix / "share" / "metainfo" / f"{ids['identifier']}.metainfo.xml"
    proc = run("appstreamcli", "validate", "--no-net", "--pedantic", path)
    assert "Validation was successful" in proc.stdout, proc.stdout
    text = path.read_text()
    assert f"<id>{ids['identifier']}</id>" in text
    assert f'<launchable type="desktop-id">{ids["identifier"]}.desktop</launchable>' in text
    assert "<binary>orvane</binary>" in text


def needed_libraries(binary):
    dynamic = run("readelf", "-d", binary).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)


def owning_package(soname):
    """The Debian package that ships a library the program links."""
    path = run("/sbin/ldconfig", "-p").stdout
    m = re.search(rf"^\s*{re.escape(soname)} \(libc6,x86-64\) => (\S+)$", path, re.M)
    assert m, f"{soname} not in the linker cache"
    real = os.path.realpath(m.group(1))
    for candidate in (m.group(1), real, real.replace("/usr/lib/", "/lib/", 1)):
        proc = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if proc.returncode == 0:
            return proc.stdout.split(":", 1)[0]
    raise AssertionError(f"no package ships {soname}")


def test_package_names_its_version_and_the_libraries_the_binary_needs(package, ids, tmp_path):
    fields = {k: run("dpkg-deb", "-f", package, k).stdout.strip()
              for k in ("Package", "Version", "Architecture", "Depends", "Recommends", "Maintainer")}
    assert fields["Package"] == ids["package"]
    assert fields["Version"] == ids["version"] == cache_value("CMAKE_PROJECT_VERSION")
    assert fields["Architecture"] == run("dpkg", "--print-architecture").stdout.strip()
    assert re.fullmatch(r".+ <[^@\s]+@[^@\s]+>", fields["Maintainer"])
    depends = {d.split()[0] for d in re.split(r",\s*", fields["Depends"])}
    run("dpkg-deb", "-x", package, tmp_path)
    libraries = needed_libraries(tmp_path / "usr" / "bin" / "orvane")
    assert "libwebkit2gtk-4.1.so.0" in libraries and "libsodium.so.23" in libraries
    # libcurl is opened at the first transfer, not at start, so Depends names it apart.
    assert "libcurl.so.4" not in libraries
    libraries += needed_libraries(tmp_path / "usr" / "bin" / "orvane-fetch")
    owners = {lib: owning_package(lib) for lib in libraries + ["libcurl.so.4"]}
    missing = {lib: pkg for lib, pkg in owners.items() if pkg not in depends}
    assert not missing, f"Depends {fields['Depends']!r} lacks {missing}"
    assert "xdg-utils" in fields["Recommends"]


def test_package_holds_the_install_tree_stripped_and_free_of_build_paths(package, prefix, ids, tmp_path):
    listing = run("dpkg-deb", "-c", package).stdout.splitlines()
    files = sorted(line.split()[-1][len("./usr/"):] for line in listing if not line.startswith("d"))
    assert files == tree_files(ids)
    assert all(" root/root " in line for line in listing), listing
    run("dpkg-deb", "-x", package, tmp_path)
    for name in PROGRAMS:
        binary = (tmp_path / "usr" / "bin" / name).read_bytes()
        assert b".debug_info" not in binary, name
        for folder in (BUILD, ROOT):
            assert str(folder).encode() not in binary, f"{name} still refers to {folder}"


def test_package_is_lintian_clean_of_errors(package):
    proc = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", str(package)],
                          capture_output=True, text=True, timeout=600)
    errors = [line for line in proc.stdout.splitlines() if line.startswith("E:")]
    assert proc.returncode == 0 and not errors, proc.stdout + proc.stderr


@pytest.fixture(scope="module")
def app():
    assert os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS"), \
        "run under xvfb-run and dbus-run-session"
    fixtures = load_app_fixtures()
    fixtures.watcher = fixtures.FakeWatcher()
    return fixtures


def pids_of(program, runtime):
    """Running instances of `program` started for the user whose run-time folder is `runtime`."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe") == str(program) and \
                    f"XDG_RUNTIME_DIR={runtime}".encode() in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            pass
    return found


def find_window(app, window_class, pid):
    def look():
        tree = run("xwininfo", "-root", "-tree").stdout
        for line in tree.splitlines():
            m = re.match(rf'\s*(0x[0-9a-f]+) .*\("[^"]*" "{re.escape(window_class)}"\)\s+(\d+)x(\d+)', line)
            if m and int(m.group(2)) >= 200 and app.XWindow(m.group(1)).pid() == pid:
                return app.XWindow(m.group(1))
        return None
    return app.wait_for(look, 60, "the installed program's window")


def test_packaged_program_starts_from_its_menu_entry_with_its_window_and_icon(system_root, app, tmp_path, ids,
                                                                            monkeypatch):
    from gi.repository import Gio

    status = run("dpkg", f"--root={system_root}", "-s", ids["package"]).stdout
    assert "Status: install ok installed" in status and f"Version: {ids['version']}" in status
    usr = system_root / "usr"
    program = usr / "bin" / "orvane"
    home = app.Home(tmp_path)
    env = {k: home.env[k] for k in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "NO_AT_BRIDGE")}
    # The menu reads the entry with these too: TryExec must be found on PATH.
    monkeypatch.setenv("PATH", f"{usr / 'bin'}:{os.environ['PATH']}")
    monkeypatch.setenv("XDG_DATA_DIRS", f"{usr / 'share'}:/usr/share")
    try:
        # As the desktop's menu does: the entry, the icon theme, then the launch.
        desktop = usr / "share" / "applications" / f"{ids['identifier']}.desktop"
        info = Gio.DesktopAppInfo.new_from_filename(str(desktop))
        assert info is not None and info.get_startup_wm_class() == ids["window_class"]
        icon = subprocess.run(["/usr/bin/python3", "-c", ICON_LOOKUP, ids["identifier"]], env={**os.environ, **env},
                              capture_output=True, text=True, timeout=60)
        assert icon.stdout.strip() == str(usr / "share/icons/hicolor/128x128/apps" / f"{ids['identifier']}.png"), \
            icon.stdout + icon.stderr
        context = Gio.AppLaunchContext()
        for key, value in env.items():
            context.setenv(key, value)
        assert info.launch([], context)

        pid = app.wait_for(lambda: pids_of(program, home.runtime), 60, "the installed program to start")[0]
        app.watcher.tray(60)
        window = find_window(app, info.get_startup_wm_class(), pid)
        app.wait_for(window.viewable, 30, "the window to show")
        assert window.title() == ids["name"]

        # Its first start turns start at login on, naming the installed file.
        app.wait_for(home.autostart_file.exists, 30, "the start-at-login entry")
        assert f'Exec="{program}" --startup\n' in home.autostart_file.read_text()
    finally:
        for pid in pids_of(program, home.runtime):
            os.kill(pid, signal.SIGTERM)
        app.wait_for(lambda: not pids_of(program, home.runtime), 30, "the program to end")
        shutil.rmtree(home.runtime, ignore_errors=True)


ICON_LOOKUP = """
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
found = Gtk.IconTheme.get_default().lookup_icon(sys.argv[1], 128, 0)
print(found.get_filename() if found else "")
"""
