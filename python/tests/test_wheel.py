"""The wheel scripts/python-wheel.sh wrote, and a second one it wrote of the
same commit: the same files, dated at the commit. scripts/python-test.sh
names both in ZQW_WHEEL and ZQW_WHEEL_REBUILT."""

from __future__ import annotations

import os
import subprocess
import sys
import time
import zipfile
from pathlib import Path

import pytest

import zqwformatting


def named_wheel(variable: str) -> Path:
    if variable not in os.environ:
        pytest.skip(f"{variable} names no wheel (scripts/python-test.sh sets it)")
    return Path(os.environ[variable])


def test_wheel_holds_the_package_the_plugin_the_example_ini_and_the_notices() -> None:
    wheel = named_wheel("ZQW_WHEEL")
    version = zqwformatting.__version__
    # Tied to the Python of its compiled loops and to the platform.
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    assert wheel.name.startswith(f"zqwformatting-{version}-{python}-{python}-linux_")
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        assert {
            "zqwformatting/__init__.py",
            "zqwformatting/py.typed",
            "zqwformatting/ZQWFormattingAPI.so",
            "zqwformatting/ZQWFormattingAPI.ini",
            "zqwformatting/THIRD-PARTY-NOTICES.txt",
        } <= names
        assert any(name.startswith("zqwformatting/_loops.") for name in names)
        assert "Root-Is-Purelib: false" in archive.read(f"zqwformatting-{version}.dist-info/WHEEL").decode()
        shipped = Path(zqwformatting.__file__).parent / zqwformatting.LIBRARY_FILE
        assert archive.read("zqwformatting/ZQWFormattingAPI.so") == shipped.read_bytes()


def test_wheel_built_twice_is_the_same() -> None:
    first, second = named_wheel("ZQW_WHEEL"), named_wheel("ZQW_WHEEL_REBUILT")
    assert first.name == second.name
    with zipfile.ZipFile(first) as one, zipfile.ZipFile(second) as other:
        assert one.namelist() == other.namelist()
        for entry in one.infolist():
            twin = other.getinfo(entry.filename)
            assert one.read(entry) == other.read(twin), entry.filename
            assert (entry.date_time, entry.external_attr) == (twin.date_time, twin.external_attr)
    assert first.read_bytes() == second.read_bytes()


def test_wheel_files_bear_the_date_of_the_commit() -> None:
    wheel = named_wheel("ZQW_WHEEL")
    committed = int(
        subprocess.run(
            ["git", "log", "-1", "--format=%ct"],
            cwd=Path(__file__).parent,
            check=True,
            capture_output=True,
            text=True,
        ).stdout
    )
    with zipfile.ZipFile(wheel) as archive:
        dates = {entry.date_time for entry in archive.infolist()}
    # A zip entry's time counts its seconds in steps of two.
    year, month, day, hours, minutes, seconds = time.gmtime(committed)[:6]
    assert dates == {(year, month, day, hours, minutes, seconds - seconds % 2)}
