"""Fixtures of the zqwformatting tests, which run against the installed wheel."""

from __future__ import annotations

import ctypes
import shutil
import subprocess
from collections.abc import Callable, Iterator
from pathlib import Path

import pytest

import zqwformatting
from zqwformatting import Plugin

HERE = Path(__file__).parent
PACKAGE_DIR = Path(zqwformatting.__file__).parent


@pytest.fixture(scope="module")
def plugin() -> Iterator[Plugin]:
    """The plug-in shipped in the wheel, with the example INI beside it."""
    with Plugin() as shipped:
        yield shipped


@pytest.fixture
def staged_plugin(tmp_path: Path) -> Callable[[bytes], Path]:
    """Copies the shipped plug-in to a folder of its own with the INI file
    given beside it; returns the copy's path."""

    def stage(ini: bytes) -> Path:
        library = tmp_path / zqwformatting.LIBRARY_FILE
        shutil.copyfile(PACKAGE_DIR / zqwformatting.LIBRARY_FILE, library)
        library.with_suffix(".ini").write_bytes(ini)
        return library

    return stage


def _compile(source: Path, library: Path, *defines: str) -> Path:
    compiler = shutil.which("cc") or shutil.which("gcc")
    assert compiler, "a C compiler is needed to build the fake plug-in"
    subprocess.run(
        [compiler, "-shared", "-fPIC", "-std=c11", *defines, "-o", str(library), str(source)],
        check=True,
    )
    return library


@pytest.fixture(scope="session")
def fake_plugin_path(tmp_path_factory: pytest.TempPathFactory) -> Path:
    folder = tmp_path_factory.mktemp("fake")
    return _compile(HERE / "fake_plugin.c", folder / "fake.so")


@pytest.fixture(scope="session")
def not_a_plugin_path(tmp_path_factory: pytest.TempPathFactory) -> Path:
    folder = tmp_path_factory.mktemp("not_a_plugin")
    return _compile(HERE / "fake_plugin.c", folder / "lacks_free_data.so", "-DFAKE_WITHOUT_FREE_DATA")


@pytest.fixture
def fake(fake_plugin_path: Path) -> Iterator[tuple[Plugin, Callable[[], int]]]:
    """The fake plug-in and a function that counts the buffers it handed out
    in the test and that have not come back."""
    counter = ctypes.CDLL(str(fake_plugin_path)).FakeOutstanding
    counter.restype = ctypes.c_int32
    before: int = counter()
    with Plugin(fake_plugin_path) as loaded:
        yield loaded, lambda: int(counter()) - before
