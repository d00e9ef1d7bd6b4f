"""tarvo in Python: results, plots, VTK export and the coupling binding.

    import tarvo
    res = tarvo.read_results("results")      # numpy arrays of a results directory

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

__version__ = "0.1.0"


def __getattr__(name):
    # The binding loads libtarvo.so only when it is used.
    if name in ("Instance", "Library", "TarvoError", "TarvoError", "load_library"):
        from . import binding
        return getattr(binding, name)
    raise AttributeError(f"module 'tarvo' has no attribute {name!r}")


__all__ = ["APIOutput", "APIValues", "BodyResults", "CableResults", "Channels", "InputFile",
           "Instance", "Library", "Results", "TarvoError", "UNITS", "load_library", "read_results",
           "rpy_from_quaternion"]
