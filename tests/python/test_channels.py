"""The channel file as a table: the end tensions agree with the tension file."""
import numpy as np
import pytest

import tarvo

from conftest import SOURCE_DIR
from test_driver import run_driver


def test_channels_read_as_a_table_that_matches_the_field_files(driver, tmp_path):
    out = tmp_path / "out"
    run_driver(driver, "-f", SOURCE_DIR / "examples" / "catenary.m", "-o", out, "-addInput",
               "time.end", "0.3", "print.dt", "0.05", "print.mode", "both",
               "cable1.mesh.N", "4", cwd=tmp_path)
    res = tarvo.read_results(out)
    ch = res.channels
    assert ch is not None and len(ch) == len(res.time) == 7
    assert ch.names[:5] == ["time", "cable1.start.Fx", "cable1.start.Fy", "cable1.start.Fz",
                            "cable1.start.T"]
    np.testing.assert_allclose(ch.time, res.time, rtol=1e-15, atol=1e-15)
    ends = res.cables["cable1"].end_tension()
    np.testing.assert_allclose(ch["cable1.start.T"], ends[:, 0], rtol=1e-9)
    np.testing.assert_allclose(ch["cable1.end.T"], ends[:, 1], rtol=1e-9)
    assert set(ch.columns()) == set(ch.names)


def test_a_record_of_the_wrong_width_names_file_and_line(tmp_path):
    path = tmp_path / "channels.csv"
    path.write_text("time,a.T\n0,1\n0.1,2,3\n")
    with pytest.raises(ValueError, match="line 3"):
        tarvo.Channels(path)
