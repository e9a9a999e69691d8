"""The driver's usage text: a test tool, left open to inspection on purpose."""
import subprocess

from conftest import DRIVER


def test_usage_says_the_driver_stays_inspectable_and_other_arguments_are_refused():
    asked = subprocess.run([str(DRIVER), "--help"], capture_output=True, text=True, timeout=30)
    assert asked.returncode == 0 and asked.stderr == ""
    assert asked.stdout.startswith("usage: orvane-driver < requests\n")
    assert "keeps core dumps" in asked.stdout and "read /proc/PID/mem" in asked.stdout
    # An argument it does not know is not silently taken for a session.
    wrong = subprocess.run([str(DRIVER), "--inspect"], capture_output=True, text=True, timeout=30, input="")
    assert (wrong.returncode, wrong.stdout, wrong.stderr) == (2, "", asked.stdout)
