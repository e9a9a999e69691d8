"""The fault tests drive orvane-driver through the bridge tests' own client."""
import importlib.util
import os
import pathlib
import sys

BRIDGE = pathlib.Path(__file__).resolve().parents[1] / "bridge"
sys.path.insert(0, str(BRIDGE))

_spec = importlib.util.spec_from_file_location("bridge_client", BRIDGE / "conftest.py")
bridge_client = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bridge_client)
sys.modules["bridge_client"] = bridge_client

# Long runs: ORVANE_FAULTS_LONG=1 (1,000 kills per kind).
LONG = os.environ.get("ORVANE_FAULTS_LONG") == "1"


def pytest_addoption(parser):
    parser.addoption("--kills", type=int, default=None,
                     help="kills per kind of write (default 20, or 1000 with ORVANE_FAULTS_LONG=1)")


def pytest_terminal_summary(terminalreporter):
    from write_kinds import TALLY
    if TALLY:
        terminalreporter.write_line("fault counts: " + ", ".join(f"{k} {v}" for k, v in sorted(TALLY.items())))
