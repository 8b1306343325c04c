"""A Dask Series converted on a cluster of two worker processes, each loading
the plug-in of the installed wheel."""

from __future__ import annotations

import os
from collections.abc import Iterator
from typing import Any

import pytest

try:
    # Typed loosely: Dask's hints are partial, pandas ships none.
    import dask.dataframe as _dask_dataframe
    import distributed as _distributed
    import pandas  # type: ignore[import]
except ImportError as missing:
    # CI must run this test: there a missing Dask is a failure, elsewhere a skip.
    if os.environ.get("CI") == "true":
        raise
    pytest.skip(f"Dask is not installed ({missing}); scripts/install-deps.sh installs it", allow_module_level=True)

from zqwformatting import Plugin, RefusedValue, format_dask_series

dask_dataframe: Any = _dask_dataframe
distributed: Any = _distributed

ROWS = 1_000_000
PARTITIONS = 8


@pytest.fixture(scope="module")
def client() -> Iterator[Any]:
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None, silence_logs=40
    )
    with cluster, distributed.Client(cluster) as connected:
        yield connected


def frame(values: list[str]) -> Any:
    return dask_dataframe.from_pandas(pandas.DataFrame({"value": values}), npartitions=PARTITIONS)


VALUES = [f"{i % 0x10000:04X}" for i in range(ROWS)]


def test_cluster_gives_the_one_process_result(client: Any) -> None:
    data = frame(VALUES)
    assert data.npartitions >= PARTITIONS
    converted = format_dask_series(data["value"], "API_XX_XX").compute()
    with Plugin() as plugin:
        expected = plugin.format_column("API_XX_XX", pandas.Series(VALUES, name="value"))
    pandas.testing.assert_series_equal(converted, expected)
    # Both workers loaded a plug-in of their own from the installed wheel.
    loaded = client.run(lambda: __import__("zqwformatting._plugin")._plugin._shared is not None)
    assert len(loaded) == 2 and all(loaded.values())


def test_refused_value_on_the_cluster(client: Any) -> None:
    values = list(VALUES[:100_000])
    values[77_777] = "0A0"
    data = frame(values)
    coerced = format_dask_series(data["value"], "API_XX_XX", errors="coerce").compute()
    assert coerced.isna().sum() == 1 and pandas.isna(coerced.loc[77_777])
    with pytest.raises(RefusedValue) as raised:
        format_dask_series(data["value"], "API_XX_XX").compute()
    assert (raised.value.index, raised.value.value) == (77_777, "0A0")
