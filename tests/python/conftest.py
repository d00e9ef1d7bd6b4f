"""Shared fixtures of the Python tests: where the build and the sources are."""
import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(
    os.environ.get("TARVO_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BUILD_DIR = pathlib.Path(os.environ.get("TARVO_BUILD_DIR", SOURCE_DIR / "build"))


@pytest.fixture
def build_dir():
    return BUILD_DIR


@pytest.fixture
def source_dir():
    return SOURCE_DIR


@pytest.fixture
def driver():
    path = BUILD_DIR / "tarvo"
    if not path.exists():
        pytest.fail(f"driver {path} not built")
    return path
