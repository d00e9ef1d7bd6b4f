"""tarvo in Python: results, plots, VTK export and the coupling binding.

    import tarvo
    res = tarvo.run("case.m", out="results", **{"time.end": 60})  # runs the driver
    res = tarvo.read_results("results")      # numpy arrays of a results directory
    table = tarvo.static("case.m")           # pretension table of the start state
    curve = tarvo.offset_curve("case.m", 2, [0, 5, 10], [1, 0, 0])  # restoring force

    python3 -m tarvo.plot results             # PNG plots into results/plots
    python3 -m tarvo.vtk results              # VTK series into results/vtk

    with tarvo.Instance("case.m", x0) as run: # the C interface through ctypes
        forces = run.solve(x, t_prev, t)

Only numpy is needed (matplotlib for the plots).
"""

from .inputfile import InputFile
from .results import (APIOutput, APIValues, BodyResults, CableResults, Channels, Results, UNITS,
                      read_results,
                      rpy_from_quaternion)
from .runner import (OffsetCurve, RunError, Table, find_driver, offset_curve, pretension_table,
                     run, static)

__version__ = "0.1.0"


def __getattr__(name):
    # The binding loads libtarvo.so only when it is used.
    if name in ("Instance", "Library", "TarvoError", "load_library"):
        from . import binding
        return getattr(binding, name)
    raise AttributeError(f"module 'tarvo' has no attribute {name!r}")


__all__ = ["APIOutput", "APIValues", "BodyResults", "CableResults", "Channels", "InputFile",
           "Instance", "Library", "OffsetCurve", "Results", "RunError", "Table", "TarvoError",
           "UNITS", "find_driver", "load_library", "offset_curve", "pretension_table",
           "read_results", "rpy_from_quaternion", "run", "static"]
