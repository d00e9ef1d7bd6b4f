"""tools/sweep: case inputs from a table, runs with GNU parallel, Slurm array script."""
import os
import shutil
import subprocess
import sys

import pytest

from tarvo.inputfile import InputFile

# Stands in for the driver: records its arguments, fails for one case.
FAKE_DRIVER = """#!/bin/sh
mkdir -p "$4" && echo "$@" > "$4/arguments"
grep -q "^cable1.length = 999;" "$2" && exit 3
exit 0
"""


@pytest.fixture
def case(tmp_path):
    (tmp_path / "base.m").write_text("time.end = 10;\ncable1.length = 350;\nbc2.mode = sine;\n")
    driver = tmp_path / "fake-tarvo"
    driver.write_text(FAKE_DRIVER)
    driver.chmod(0o755)
    return tmp_path


def sweep(source_dir, *args, cwd):
    return subprocess.run([sys.executable, str(source_dir / "tools" / "sweep"), *map(str, args)],
                          cwd=cwd, capture_output=True, text=True, timeout=300)


def test_generated_cases_override_the_input(source_dir, case):
    (case / "table.csv").write_text(
        "case,cable1.length,bc2.amplitude\nshort,300,\"[5, 0, 0]\"\nlong,-400.5,1\n")
    done = sweep(source_dir, "generate", "base.m", "table.csv", "-d", "cases", cwd=case)
    assert done.returncode == 0, done.stdout
    assert (case / "cases" / "cases.txt").read_text() == "short\nlong\n"
    short = InputFile(case / "cases" / "short.m")
    assert short.float("cable1.length") == 300.0       # the row wins over base.m
    assert short.floats("bc2.amplitude") == [5.0, 0.0, 0.0]
    assert short.float("time.end") == 10.0             # the rest of base.m is kept
    assert InputFile(case / "cases" / "long.m").float("cable1.length") == -400.5


@pytest.mark.parametrize("table, message", [
    ("cable1.len gth\n1\n", "is not an input key"),
    ("a,a\n1,2\n", "appears twice"),
    ("case,a\nx,1\nx,2\n", "must be unique"),
    ("case,a\n../up,1\n", "case name '../up'"),
    ("a,b\n1\n", "row 2: 1 cells, expected 2"),
    ("a\n\"1\n2\"\n", "must be one non-empty line"),
    ("a\n", "at least one case"),
])
def test_bad_tables_are_refused(source_dir, case, table, message):
    (case / "table.csv").write_text(table)
    done = sweep(source_dir, "generate", "base.m", "table.csv", cwd=case)
    assert done.returncode == 1 and message in done.stdout
    assert not (case / "sweep").exists()


@pytest.mark.skipif(not shutil.which("parallel"), reason="GNU parallel not installed")
def test_run_with_gnu_parallel_reports_failed_cases(source_dir, case):
    (case / "table.csv").write_text("cable1.length\n100\n999\n200\n")
    done = sweep(source_dir, "run", "base.m", "table.csv", "-d", "out dir", "-j", "2",
                 "--driver", case / "fake-tarvo", cwd=case)
    assert done.returncode == 1, done.stdout
    assert "2 of 3 cases finished with status 0" in done.stdout
    assert "failed: case002" in done.stdout
    for name in ("case001", "case002", "case003"):
        assert (case / "out dir" / name / "arguments").read_text() == \
            f"-f {name}.m -o {name}\n"
        assert (case / "out dir" / f"{name}.log").exists()


def test_slurm_array_script_runs_the_case_of_its_task(source_dir, case):
    (case / "table.csv").write_text("case,cable1.length\nfirst,100\nsecond,200\n")
    done = sweep(source_dir, "slurm", "base.m", "table.csv", "-d", "array",
                 "--driver", case / "fake-tarvo", "--time", "00:30:00", "--max-parallel", "4",
                 cwd=case)
    assert done.returncode == 0, done.stdout
    script = (case / "array" / "sweep.slurm").read_text()
    assert "#SBATCH --array=1-2%4\n" in script and "#SBATCH --time=00:30:00\n" in script
    # Run task 2 as Slurm would, from another directory.
    env = dict(os.environ, SLURM_ARRAY_TASK_ID="2")
    subprocess.run(["bash", str(case / "array" / "sweep.slurm")], cwd=case,
                   env=env, check=True, timeout=60)
    assert (case / "array" / "second" / "arguments").read_text() == "-f second.m -o second\n"
    assert not (case / "array" / "first").exists()


def test_slurm_options_cannot_inject_lines(source_dir, case):
    (case / "table.csv").write_text("a\n1\n")
    done = sweep(source_dir, "slurm", "base.m", "table.csv", "--driver", case / "fake-tarvo",
                 "--partition", "x\n#SBATCH --mail-user=a", cwd=case)
    assert done.returncode == 1 and "--partition" in done.stdout
