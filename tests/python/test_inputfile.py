"""The Python key lookup must read what the system reads: every case is also
looked up by the system's own reader (tarvo_keylookup) and compared."""
import subprocess

import pytest

from tarvo.inputfile import InputFile

TEXT = """\
% comment line: dimensionNumber = 1;
dimensionNumber = 2;          % the first assignment wins
dimensionNumber = 3;
  print.format = ascii;       // indented keys count
print.formatX = binary;
outputFormat
  = txt;
x = 1; y = 7;
vertexLocations = [1, 0.0, 0.0, -100.0,
                   2, 320.0, 0.0, -10.0];
name = 'chainA';
cable2 = cable1;
cable1.length = 350 % m
cable1.mesh.N = 20;
cableType1.gamma0 = 110;
 cable3.length = 5;
cable4.length == 1;
nested = [[1, 2], [3, 4]];
blockAlias = [cable1];
"""

KEYS = [
    "dimensionNumber",    # first of two assignments, not the commented one
    "print.format",       # indented
    "print.form",         # a longer key does not match a shorter one
    "outputFormat",       # value on the next line
    "x", "y",             # a ";" ends the statement: both are keys
    "vertexLocations",    # multi-line block
    "name",               # quoted word
    "cable2.length",      # one-level alias
    "cable2.mesh.N",
    "cable1.length",      # comment after the value
    "cable3.length",
    "cable4.length",      # "==": value text "= 1"
    "nested",
    "blockAlias.length",  # alias through a block value
    "missing",
]


@pytest.fixture
def input_file(tmp_path):
    path = tmp_path / "case.m"
    path.write_text(TEXT)
    return path


def system_lookup(build_dir, *args):
    run = subprocess.run([str(build_dir / "tarvo_keylookup"), *map(str, args)],
                         capture_output=True, text=True, timeout=60, check=True)
    return run.stdout.splitlines()


def test_word_reads_match_the_system(build_dir, input_file):
    expected = system_lookup(build_dir, input_file, *KEYS)
    got = [InputFile(input_file).word(k, "<absent>") for k in KEYS]
    assert got == expected
    # The comparison must not be vacuous: spot-check a few values.
    assert got[:6] == ["2", "ascii", "<absent>", "txt", "1", "7"]
    assert got[8] == "350"


@pytest.mark.parametrize("prefix", ["cable", "bc", "cableType"])
def test_object_names_match_the_system(build_dir, input_file, prefix):
    assert InputFile(input_file).object_names(prefix) == system_lookup(
        build_dir, input_file, "-keys", prefix)


def test_typed_reads():
    f = InputFile(text="a = [1, 2.5e1, -3];\nn = 3.7;\nw = 'p q';\nv = 12abc;\n")
    assert f.floats("a") == [1.0, 25.0, -3.0]
    assert f.int("n") == 3 and f.float("n") == 3.7
    assert f.word("w") == "p" and f.words("w") == ["p", "q"]
    assert f.int("v") == 12
    assert f.int("absent", 5) == 5


def test_key_without_value_is_an_error():
    with pytest.raises(ValueError, match="k has no value"):
        InputFile(text="k = ;\n").word("k")
