"""Command-line behaviour of the driver that needs no simulation."""
import subprocess

import pytest

from conftest import SOURCE_DIR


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


UNREAD = "is not read by tarvo"


def run_driver(driver, *args, cwd):
    run = subprocess.run([str(driver), *map(str, args)], cwd=cwd, capture_output=True,
                         text=True, timeout=600)
    assert run.returncode == 0, run.stdout[-3000:]
    return run.stdout


EXAMPLES = sorted(p.stem for p in (SOURCE_DIR / "examples").glob("*.m"))


@pytest.mark.parametrize("example", EXAMPLES)
def test_examples_read_every_key_they_assign(driver, tmp_path, example):
    # A warning here means a key is read without the lookup noticing, or the
    # example assigns a key that nothing reads.
    path = SOURCE_DIR / "examples" / f"{example}.m"
    out = run_driver(driver, "-f", path, "-o", tmp_path / "out", "-addInput", "time.end", "0.05",
                     cwd=tmp_path)
    assert UNREAD not in out


def test_misspelt_keys_are_named_with_their_line(driver, source_dir, tmp_path):
    text = (source_dir / "examples" / "catenary.m").read_text()
    (tmp_path / "typo.m").write_text("cable1.lenght = 300;  % misspelt\n" + text
                                     + "\ncable1.lenght = 2;\nwaterDepht = 100;\n")
    lines = text.count("\n")  # typo.m: line 1, the example, a blank line, two lines
    out = run_driver(driver, "-f", "typo.m", "-o", "out", "-addInput", "time.end", "0.05",
                     "time.ned", "1", cwd=tmp_path)
    warnings = [l for l in out.splitlines() if UNREAD in l]
    assert warnings == [
        f"WARNING: The input key time.ned given on the command line {UNREAD}: it has no "
        "effect. Is it misspelt?",
        f"WARNING: The input key cable1.lenght on line 1 of typo.m {UNREAD}: it has no effect. "
        "Is it misspelt?",
        f"WARNING: The input key waterDepht on line {lines + 4} of typo.m {UNREAD}: it has no "
        "effect. Is it misspelt?"]
    # Nothing else changes: the run used the real length.
    assert "simulation ended at t = 0.05 s." in out


def test_restart_warns_only_about_the_new_input(driver, source_dir, tmp_path):
    (tmp_path / "case.m").write_text("cable1.lenght = 300;\n" +
                                     (source_dir / "examples" / "catenary.m").read_text())
    first = run_driver(driver, "-f", "case.m", "-o", "out", "-addInput", "time.end", "0.05",
                       cwd=tmp_path)
    assert first.count(UNREAD) == 1
    # A restart in place without -f reads the old input only: no warning.
    again = run_driver(driver, "-o", "out", "-startState", cwd=tmp_path)
    assert UNREAD not in again
