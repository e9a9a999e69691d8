"""The installed program: `cmake --install` into a temporary prefix, the
Debian package from cpack, and that package installed by dpkg into a fresh
root of the test's own."""
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = (ROOT / os.environ.get("ORVANE_BUILD", "build")).resolve()


def run(*args, **kwargs):
    """Runs a tool; its completed process, failing the test with its output."""
    proc = subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=600, **kwargs)
    assert proc.returncode == 0, f"{args[0]} failed ({proc.returncode}):\n{proc.stdout}\n{proc.stderr}"
    return proc


def cache_value(name):
    """A variable of the build's CMake cache (or the project's version)."""
    text = (BUILD / "CMakeCache.txt").read_text()
    m = re.search(rf"^{re.escape(name)}:[A-Z]+=(.*)$", text, re.M)
    assert m, f"{name} not in {BUILD}/CMakeCache.txt"
    return m.group(1)


def product():
    """The identity the top CMakeLists.txt sets, as the build configured it."""
    text = (BUILD / "generated" / "config" / "product.hpp").read_text()
    values = dict(re.findall(r'constexpr std::string_view (\w+) = "([^"]*)";', text))
    return {
        "name": values["product_name"],
        "version": values["product_version"],
        "identifier": values["product_identifier"],
        "window_class": values["window_class"],
        "package": values["product_name"].lower(),
    }


def files_under(base):
    """Relative paths of the regular files below base."""
    return sorted(str(p.relative_to(base)) for p in base.rglob("*") if p.is_file() or p.is_symlink())


def load_app_fixtures():
    """The real-program helpers (fake tray watcher, fresh users, X windows)."""
    found = importlib.util.spec_from_file_location("app_fixtures", ROOT / "tests" / "app" / "conftest.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.fixture(scope="session")
def ids():
    assert (BUILD / "src" / "app" / "orvane").exists(), f"build {BUILD} first (ORVANE_BUILD selects it)"
    return product()


@pytest.fixture(scope="session")
def prefix(tmp_path_factory, ids):
    """A tree made by `cmake --install` into a temporary prefix."""
    base = tmp_path_factory.mktemp("prefix")
    run("cmake", "--install", BUILD, "--prefix", base)
    return base


@pytest.fixture(scope="session")
def package(tmp_path_factory, ids):
    """The .deb cpack builds from the same install rules."""
    out = tmp_path_factory.mktemp("deb")
    run("cpack", "-G", "DEB", "--config", BUILD / "CPackConfig.cmake", "-B", out)
    debs = list(out.glob("*.deb"))
    assert len(debs) == 1, f"cpack made {debs}"
    return debs[0]


@pytest.fixture(scope="session")
def system_root(tmp_path_factory, package, ids):
    """A fresh root holding only an empty package database, with the package
    installed by dpkg. The libraries it depends on are the host's."""
    root = tmp_path_factory.mktemp("root")
    admin = root / "var" / "lib" / "dpkg"
    for d in ("info", "updates", "triggers"):
        (admin / d).mkdir(parents=True)
    for f in ("status", "available"):
        (admin / f).touch()
    force = ["--force-depends"]  # the fresh database knows none of the libraries
    if os.geteuid() != 0:
        force.append("--force-not-root")
    run("dpkg", f"--root={root}", *force, "-i", package)
    yield root
    shutil.rmtree(root, ignore_errors=True)
