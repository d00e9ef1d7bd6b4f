"""Installs the tarvo package (see pyproject.toml) and writes tarvo/_build.py,
which names the build tree that holds the driver and libtarvo.so:
TARVO_BUILD_DIR if set, else the build directory beside this one."""
import os
import pathlib

from setuptools import setup
from setuptools.command.build_py import build_py


class build_py_with_build_dir(build_py):
    def run(self):
        super().run()
        here = pathlib.Path(__file__).resolve().parent
        build = os.environ.get("TARVO_BUILD_DIR") or str(here.parent / "build")
        target = pathlib.Path(self.build_lib) / "tarvo" / "_build.py"
        target.write_text("# Written at installation: the build tree of the driver and "
                          "the library.\nBUILD_DIR = %r\n" % str(pathlib.Path(build).resolve()))


setup(cmdclass={"build_py": build_py_with_build_dir})
