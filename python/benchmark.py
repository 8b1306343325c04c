"""Values per second of zqwformatting's format and format_many, against a
plain ctypes loop over the same library doing the same work (str in, the
call, the copy, FreeData, str out).

    python benchmark.py [--values N] [--repeats R]

Run it with the Python of an environment where the wheel is installed. Each
figure is the best of R runs over N values of API_XX_XX; wall-clock figures of
a shared machine: compare them within one run.
"""

from __future__ import annotations

import argparse
import ctypes
import time
from collections.abc import Callable
from pathlib import Path

import zqwformatting
from zqwformatting import Plugin

FUNCTION = "API_XX_XX"


def plain_ctypes_loop(library_path: Path) -> Callable[[list[str]], list[str]]:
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


def values_per_second(run: Callable[[list[str]], list[str]], values: list[str], repeats: int) -> float:
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        outputs = run(values)
        best = min(best, time.perf_counter() - start)
        assert len(outputs) == len(values) and outputs[1] == "00.01", outputs[:2]
    return len(values) / best


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--values", type=int, default=1_000_000)
    parser.add_argument("--repeats", type=int, default=3)
    arguments = parser.parse_args()
    values = [f"{i % 0x10000:04X}" for i in range(arguments.values)]

    with Plugin() as plugin:
        runs = {
            "plain ctypes loop": plain_ctypes_loop(plugin.path),
            "Plugin.format": lambda chunk: [plugin.format(FUNCTION, value) for value in chunk],
            "Plugin.format_many": lambda chunk: list(plugin.format_many(FUNCTION, chunk)),
        }
        print(f"zqwformatting {zqwformatting.__version__}, {FUNCTION}, {len(values):,} values")
        for name, run in runs.items():
            print(f"{name:20} {values_per_second(run, values, arguments.repeats):12,.0f} values/s")


if __name__ == "__main__":
    main()
