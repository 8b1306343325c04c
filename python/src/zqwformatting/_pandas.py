"""pandas and Dask: the Series accessor ``zqw`` and the conversion of a
Dask Series partition by partition."""

from __future__ import annotations

from typing import Any

import pandas  # type: ignore[import]  # pandas ships no type hints

from ._plugin import Text, shared_plugin


@pandas.api.extensions.register_series_accessor("zqw")
class SeriesAccessor:
    """``series.zqw.format(function_id, errors=..., workers=...)``: the
    Series converted by ``Plugin.format_column`` of the process's shared
    copy of the shipped plug-in."""

    def __init__(self, series: pandas.Series) -> None:
        self._series = series

    def format(self, function_id: Text, *, errors: str = "raise", workers: int | None = 1) -> pandas.Series:
        return shared_plugin().format_column(function_id, self._series, errors=errors, workers=workers)


def format_partition(partition: pandas.Series, function_id: Text, errors: str = "raise") -> pandas.Series:
    """One partition of a Dask Series converted; a module-level function, so
    that a Dask worker imports the package (and loads its plug-in) to run it."""
    return shared_plugin().format_column(function_id, partition, errors=errors)


def format_dask_series(series: Any, function_id: Text, *, errors: str = "raise") -> Any:
    """A Dask Series converted partition by partition on the workers, each
    with the plug-in of the wheel installed there; lazy, as Dask is."""
    if isinstance(series.dtype, pandas.StringDtype):
        meta = pandas.Series([], name=series.name, dtype=series.dtype)
    else:
        meta = pandas.Series([], name=series.name, dtype=object)
    return series.map_partitions(format_partition, function_id, errors, meta=meta)
