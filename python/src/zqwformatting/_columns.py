"""The shapes format_column takes and gives back, and its count of threads."""

from __future__ import annotations

import math
import os
import sys
from dataclasses import dataclass
from typing import Any, Callable

from ._texts import NUMBER_HINT


@dataclass(frozen=True)
class Column:
    """A column's values as a list (the caller's own where it gave one: the
    compiled loops copy each chunk's values under the interpreter lock),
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
    items = values if type(values) is list else list(values)
    return Column(items, None, lambda results: results)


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
