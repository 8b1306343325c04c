"""The shapes format_column takes and gives back, and the threads that share
a column's work."""

from __future__ import annotations

import math
import os
import sys
from concurrent.futures import Future, ThreadPoolExecutor
from dataclasses import dataclass
from typing import Any, Callable

from ._texts import NUMBER_HINT

#: The fewest values a thread is given: below it, starting a thread costs
#: more than it saves.
_LEAST_PER_RANGE = 16_384

#: Ranges per thread, so that a thread slowed by the machine's other work
#: leaves its share to the others.
_RANGES_PER_THREAD = 4


@dataclass(frozen=True)
class Column:
    """A column's values as a list of the package's own (the compiled loops
    read it with the interpreter lock released: no one else may change it),
    what a missing value becomes, and how the results take its shape."""

    items: list[Any]
    marker: object
    rebuild: Callable[[list[object]], Any]
    label: Callable[[int], object] | None = None


def column_of(values: Any) -> Column:
    pandas = sys.modules.get("pandas")
    if pandas is not None and isinstance(values, pandas.DataFrame):
        raise TypeError('values must be one column of the DataFrame, e.g. frame["value"]')
    if pandas is not None and isinstance(values, pandas.Series):
        return _series_column(pandas, values)
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(values, numpy.ndarray):
        return _array_column(numpy, values)
    if isinstance(values, (str, bytes)):
        raise TypeError(f"values must be a column of values, not one {type(values).__name__}")
    return Column(list(values), None, lambda results: results)


def _series_column(pandas: Any, series: Any) -> Column:
    # A "string" Series keeps its dtype and pandas.NA; any other gives
    # objects, with NaN for what is missing, as pandas' own str methods do.
    if isinstance(series.dtype, pandas.StringDtype):
        marker, dtype = pandas.NA, series.dtype
    else:
        marker, dtype = math.nan, object
    index = series.index

    def rebuild(results: list[object]) -> Any:
        return pandas.Series(results, index=index, name=series.name, dtype=dtype)

    return Column(series.tolist(), marker, rebuild, lambda position: index[position])


def _array_column(numpy: Any, array: Any) -> Column:
    if array.dtype.kind not in "USO":
        raise TypeError(f"values must be an array of str, bytes or objects, not {array.dtype}: {NUMBER_HINT}")
    shape = array.shape

    def rebuild(results: list[object]) -> Any:
        # Filled item by item: numpy.array() would take a list of texts for
        # a dimension of its own.
        shaped = numpy.empty(len(results), dtype=object)
        shaped[:] = results
        return shaped.reshape(shape)

    return Column(array.reshape(-1).tolist(), None, rebuild)


def worker_count(workers: int | None) -> int:
    """The threads that ``workers`` asks for: 0 or None, every core the
    process may run on."""
    if workers is not None and (not isinstance(workers, int) or isinstance(workers, bool)):
        raise TypeError(f"workers must be an int or None, not {type(workers).__name__}")
    if not workers:
        try:
            return len(os.sched_getaffinity(0))
        except AttributeError:  # not on every system
            return os.cpu_count() or 1
    if workers < 0:
        raise ValueError(f"workers must be 0 or more, not {workers}")
    return workers


def run_in_ranges(run: Callable[[int, int], None], count: int, threads: int) -> None:
    """Calls ``run(start, stop)`` over ranges that cover 0..count, on
    ``threads`` threads; the exception of the first range that raises, in
    the column's order, is raised once the ranges before it are done."""
    size = max(_LEAST_PER_RANGE, math.ceil(count / (threads * _RANGES_PER_THREAD)))
    if threads == 1 or count <= size:
        run(0, count)
        return
    with ThreadPoolExecutor(max_workers=threads, thread_name_prefix="zqwformatting") as pool:
        ranges: list[Future[None]] = [
            pool.submit(run, start, min(start + size, count)) for start in range(0, count, size)
        ]
        try:
            for done in ranges:
                done.result()
        finally:
            for waiting in ranges:
                waiting.cancel()
