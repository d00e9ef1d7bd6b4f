"""Command-line behaviour of the driver that needs no simulation."""
import subprocess

import pytest


@pytest.mark.parametrize("flag", ["-h", "--help"])
def test_help_lists_the_options_and_exits_zero(driver, tmp_path, flag):
    # Given after other options too; nothing may be created in the directory.
    run = subprocess.run([str(driver), "-f", "case.m", flag], cwd=tmp_path,
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0
    assert run.stderr == ""
    for option in ["-f", "-o", "-output", "-startState", "-addInput", "-startTime",
                   "-time.start", "-endTime", "-time.end", "docs/input.md"]:
        assert option in run.stdout
    assert list(tmp_path.iterdir()) == []
