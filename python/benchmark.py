"""Values per second of zqwformatting's format, format_many and
format_column (at 1, 2 and 4 workers, and at 1 and 4 on outputs that all
differ), beside a plain ctypes loop over the same library, a dict lookup of
the same values and zqwfmt through subprocess, all measured in one run.

    python benchmark.py [--values N] [--repeats R] [--rounds K] [--zqwfmt PATH] [--only NAME]

Run it with the Python of an environment where the wheel is installed. Each
figure is the best of R runs over N values of API_XX_XX in each of K fresh
processes; wall-clock figures of a shared machine: compare them within one
run. ``--only NAME`` runs one figure once and prints nothing, for an
instruction count: the difference
between ``valgrind --tool=callgrind python benchmark.py --only NAME`` and the
same with ``--only setup`` (which builds the values and converts none),
divided by N, is the figure's instructions per value.
"""

from __future__ import annotations

import argparse
import ctypes
import subprocess
import sys
import time
from collections.abc import Callable
from functools import partial
from pathlib import Path
from typing import Any

import zqwformatting
from zqwformatting import Plugin

FUNCTION = "API_XX_XX"

Run = Callable[[list[str]], Any]


def plain_ctypes_loop(library_path: Path) -> Run:
    """What a script writes by hand: the exports bound once, one call per value."""
    library = ctypes.CDLL(str(library_path))
    function_call = library.FunctionCall
    function_call.restype = ctypes.c_int32
    function_call.argtypes = [
        ctypes.c_char_p,
        ctypes.c_char_p,
        ctypes.POINTER(ctypes.c_char_p),
        ctypes.POINTER(ctypes.c_int32),
    ]
    free_data = library.FreeData
    free_data.restype = None
    free_data.argtypes = [ctypes.POINTER(ctypes.c_char_p)]
    function_id = FUNCTION.encode()

    def run(values: list[str]) -> list[str]:
        outputs = []
        for value in values:
            output = ctypes.c_char_p()
            error = ctypes.c_int32()
            if function_call(function_id, value.encode("ascii"), ctypes.byref(output), ctypes.byref(error)):
                raise ValueError(value)
            outputs.append(output.value.decode("cp1252"))  # type: ignore[union-attr] # Status 0 gives a text
            free_data(ctypes.byref(output))
        return outputs

    return run


def through_zqwfmt(zqwfmt: Path) -> Run:
    """zqwfmt reading the values on its standard input, its lines read back."""

    def run(values: list[str]) -> list[str]:
        shown = subprocess.run(
            [str(zqwfmt), FUNCTION, "-"], input="\n".join(values) + "\n", capture_output=True, text=True, check=True
        )
        return shown.stdout.splitlines()

    return run


def dict_lookup(plugin: Plugin, values: list[str]) -> Run:
    """The outputs looked up in a dict that already holds every one: the
    least a conversion to new str objects can cost in Python."""
    table = {value: plugin.format(FUNCTION, value) for value in set(values)}
    return lambda chunk: [table[value] for value in chunk]


def column_run(plugin: Plugin, workers: int) -> Run:
    return lambda chunk: plugin.format_column(FUNCTION, chunk, workers=workers)


def distinct_column_run(plugin: Plugin, distinct: list[str], workers: int) -> Run:
    """The column of ``distinct`` values in place of the one it is given."""
    return lambda _: plugin.format_column("API2_FORMAT1", distinct, workers=workers)


def distinct_values(count: int) -> list[str]:
    """Values of API2_FORMAT1 that all differ, so that no two outputs can
    share an object: the column's least favourable case."""
    return [f"{i:08X}" for i in range(count)]


def values_per_second(run: Run, values: list[str], repeats: int, second: str) -> float:
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        outputs = run(values)
        best = min(best, time.perf_counter() - start)
        assert len(outputs) == len(values) and outputs[1] == second, outputs[:2]
        del outputs  # freed outside the time measured
    return len(values) / best


def runs_of(plugin: Plugin, values: list[str], zqwfmt: Path | None) -> dict[str, Callable[[], Run]]:
    """Every figure's run, made only when asked for."""
    runs: dict[str, Callable[[], Run]] = {
        "dict lookup": lambda: dict_lookup(plugin, values),
        "plain ctypes loop": lambda: plain_ctypes_loop(plugin.path),
        "Plugin.format": lambda: lambda chunk: [plugin.format(FUNCTION, value) for value in chunk],
        "Plugin.format_many": lambda: lambda chunk: list(plugin.format_many(FUNCTION, chunk)),
    }

    def distinct_run(workers: int) -> Run:
        return distinct_column_run(plugin, distinct_values(len(values)), workers)

    for workers in (1, 2, 4):
        runs[f"format_column x{workers}"] = partial(column_run, plugin, workers)
    for workers in (1, 4):
        runs[f"distinct outputs x{workers}"] = partial(distinct_run, workers)
    if zqwfmt:
        runs["zqwfmt (subprocess)"] = partial(through_zqwfmt, zqwfmt)
    return runs


def main() -> None:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("--values", type=int, default=1_000_000)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=3, help="fresh processes per figure, the best kept")
    parser.add_argument("--zqwfmt", type=Path, help="the zqwfmt to run, e.g. build/release/bin/zqwfmt")
    parser.add_argument("--only", help="run this figure once, silently ('setup': none)")
    parser.add_argument("--figure", help=argparse.SUPPRESS)  # one figure, in a process of its own
    arguments = parser.parse_args()
    values = [f"{i % 0x10000:04X}" for i in range(arguments.values)]

    with Plugin() as plugin:
        runs = runs_of(plugin, values, arguments.zqwfmt)
        if arguments.only:
            if arguments.only != "setup":
                runs[arguments.only]()(values)
            return
        if arguments.figure:
            second = "'00000001'" if arguments.figure.startswith("distinct") else "00.01"
            print(values_per_second(runs[arguments.figure](), values, arguments.repeats, second))
            return
        path = "compiled" if plugin.accelerated else "pure Python"
        print(f"zqwformatting {zqwformatting.__version__} ({path} loops), {FUNCTION}, {len(values):,} values")
        # Each figure in fresh processes, taking turns with the others: one
        # figure's garbage and the heap it leaves changed the next one's by up
        # to a third, and this machine's speed drifts from minute to minute.
        best = dict.fromkeys(runs, 0.0)
        for _ in range(arguments.rounds):
            for name in runs:
                shown = subprocess.run(
                    [sys.executable, __file__, *sys.argv[1:], "--figure", name],
                    capture_output=True,
                    text=True,
                    check=True,
                )
                best[name] = max(best[name], float(shown.stdout))
        for name, rate in best.items():
            print(f"{name:22} {rate:12,.0f} values/s")


if __name__ == "__main__":
    main()
