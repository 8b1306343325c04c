"""The package at the edges of a process: an INI file that is no regular
file, forks while threads convert, and the Status table of the C header."""

from __future__ import annotations

import os
import re
import subprocess
import sys
import threading
import time
from collections.abc import Callable
from pathlib import Path

import pytest

from zqwformatting import Plugin, _errors

REPOSITORY = Path(__file__).resolve().parents[2]

# Loads the plug-in named and converts a value; prints how long Plugin()
# took and how much the peak of the process's memory grew meanwhile.
LOAD_AND_CONVERT = """
import resource, sys, time
from zqwformatting import Plugin
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
plugin = Plugin(sys.argv[1])
took = time.perf_counter() - start
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
print(plugin.format("API_XX_XX", "FF64"), plugin.encoding, took, grown)
"""


@pytest.mark.parametrize("kind", ["fifo", "device", "folder"])
def test_ini_that_is_no_regular_file_is_never_read(
    staged_plugin: Callable[[bytes], Path], kind: str
) -> None:
    library = staged_plugin(b"")
    ini = library.with_suffix(".ini")
    ini.unlink()
    if kind == "fifo":
        os.mkfifo(ini)  # a read would wait for a writer for ever
    elif kind == "device":
        ini.symlink_to("/dev/urandom")  # a read would never end
    else:
        ini.mkdir()
    shown = subprocess.run(
        [sys.executable, "-c", LOAD_AND_CONVERT, str(library)],
        capture_output=True,
        text=True,
        check=True,
        timeout=30,
    ).stdout.split()
    output, encoding, took, grown_kib = shown[0], shown[1], float(shown[2]), int(shown[3])
    assert (output, encoding) == ("255.100", "cp1252")
    # Bounds far above a normal load (about 2 ms) and far below a read of the
    # device's bytes (hundreds of milliseconds and megabytes).
    assert took < 0.1 and grown_kib < 8 * 1024


def test_children_forked_while_a_thread_converts_convert_and_close() -> None:
    plugin = Plugin()
    stop = threading.Event()

    def convert() -> None:
        while not stop.is_set():
            plugin.format("API_XX_XX", "FF64")
            plugin.format_column("API_TEMPS_ECOULE_7OCTETS", ["01000A0001E240"] * 64)

    thread = threading.Thread(target=convert)
    thread.start()
    children = []
    try:
        for _ in range(20):
            time.sleep(0.002)
            child = os.fork()
            if child == 0:
                # The thread that was inside a call does not exist here.
                try:
                    fine = plugin.format("API_XX_XX", "FF64") == "255.100"
                    fine &= plugin.format_column("API_XX_XX", ["0102", "0A0"], errors="coerce") == ["01.02", None]
                    plugin.close()
                    os._exit(0 if fine and plugin.closed else 1)
                finally:
                    os._exit(2)
            children.append(child)
    finally:
        stop.set()
        thread.join()
    deadline = time.monotonic() + 20
    assert [wait_for(child, deadline) for child in children] == [0] * 20
    plugin.close()


def wait_for(child: int, deadline: float) -> int:
    """The child's exit status; a child still running at the deadline is
    killed and counts as hung."""
    while time.monotonic() < deadline:
        done, status = os.waitpid(child, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(child, 9)
    os.waitpid(child, 0)
    return -1


def header_meanings() -> dict[tuple[int, int], str]:
    """The Status and ErrorCode table in the comment of the public header."""
    header = (REPOSITORY / "include" / "ZQWFormattingAPI.h").read_text()
    table = header.split("Status  ErrorCode  Meaning", 1)[1].split("\n *\n", 1)[0]
    rows: dict[tuple[int, int], str] = {}
    for line in table.splitlines():
        row = re.match(r" \*\s+(\d+)\s+(-?\d+)\s+(.*)", line)
        if row:
            key = (int(row.group(1)), int(row.group(2)))
            rows[key] = row.group(3).strip()
        elif rows and line.strip(" *"):
            rows[key] += " " + line.strip(" *")
    return rows


def test_meanings_are_the_headers() -> None:
    meanings = header_meanings()
    assert meanings.pop((0, 0)).startswith("converted")
    assert meanings == _errors.MEANINGS
