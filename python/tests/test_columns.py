"""Plugin.format_column against format, in both its loops (compiled and
pure Python), its shapes, its errors and its threads."""

from __future__ import annotations

import contextlib
import ctypes
import gc
import math
import os
import signal
import subprocess
import sys
import warnings
from collections.abc import Callable, Iterator
from typing import Any

import numpy
import pandas  # type: ignore[import]  # pandas ships no type hints
import pytest
from test_functions import CONVERTED, REFUSED

import zqwformatting
from zqwformatting import CallFailed, FormattingError, Plugin, RefusedValue, UnknownFunction


@pytest.fixture(params=["compiled", "pure"], scope="module")
def loops(request: pytest.FixtureRequest) -> Iterator[Plugin]:
    """The shipped plug-in with each of the package's loops; the variable is
    set only while the Plugin is made, so no other fixture's is pure."""
    with pytest.MonkeyPatch.context() as patch:
        if request.param == "pure":
            patch.setenv(zqwformatting.PURE_PYTHON_VARIABLE, "1")
        plugin = Plugin()
    with plugin:
        assert plugin.accelerated == (request.param == "compiled")
        yield plugin


def expected_of(plugin: Plugin, function_id: str, value: object) -> str | None:
    """What format gives for a value, None for a refusal."""
    try:
        return plugin.format(function_id, value)  # type: ignore[call-overload, no-any-return]
    except RefusedValue:
        return None


FUNCTIONS = sorted({function_id for function_id, _, _ in CONVERTED})
MISSING: list[object] = [None, math.nan, numpy.float64("nan"), pandas.NA]


@pytest.mark.parametrize("function_id", FUNCTIONS)
def test_column_gives_what_format_gives_for_each_value(loops: Plugin, function_id: str) -> None:
    texts = [value for name, value, _ in CONVERTED + REFUSED if name == function_id]
    values: list[object] = [*texts, *(text.encode() for text in texts), *MISSING]
    expected = [expected_of(loops, function_id, value) for value in values[: 2 * len(texts)]]
    assert loops.format_column(function_id, values, errors="coerce") == expected + [None] * len(MISSING)
    assert list(loops.format_many(function_id, values, errors="coerce")) == expected + [None] * len(MISSING)
    # Every value that converts, the missing ones among them, converts under "raise".
    converted = [value for value, output in zip(values, expected) if output is not None] + MISSING
    assert loops.format_column(function_id, converted) == [o for o in expected if o is not None] + [None] * 4


@pytest.mark.parametrize(
    ("values", "position", "error_code"),
    [
        (["0A0", "FF64"], 0, -3),
        (["FF64", None, "0A0B", "0x01", "0A0"], 3, -4),
        # Far beyond the first chunk of the compiled loop.
        (["FF64"] * 5000 + [b"0A0"] + ["FF"], 5000, -3),
    ],
)
def test_raise_names_the_first_refused_value(
    loops: Plugin, values: list[object], position: int, error_code: int
) -> None:
    runs: list[Callable[[], object]] = [
        lambda: loops.format_column("API_XX_XX", values),
        lambda: list(loops.format_many("API_XX_XX", values)),
    ]
    for run in runs:
        with pytest.raises(RefusedValue) as raised:
            run()
        refusal = raised.value
        assert (refusal.position, refusal.index, refusal.value) == (position, position, values[position])
        assert (refusal.status, refusal.error_code) == (2, error_code)
        assert f"at index {position}" in str(refusal)


@pytest.mark.parametrize("errors", ["raise", "coerce"])
@pytest.mark.parametrize(
    ("value", "error", "words"),
    [
        (12, TypeError, "dtype=str"),
        (10.5, TypeError, "dtype=str"),
        (numpy.int64(102), TypeError, "dtype=str"),
        (["0A0B"], TypeError, "not list"),
        ("0Aé", TypeError, "ASCII"),
        ("0A\0B", ValueError, "NUL"),
    ],
)
def test_a_value_that_is_no_ascii_text_raises_under_both_modes(
    loops: Plugin, errors: str, value: object, error: type[Exception], words: str
) -> None:
    # The refused value before it is coerced or raised first; the one after is never reached.
    values = ["FF64", value, "0A0"]
    with pytest.raises((error, RefusedValue)) as raised:
        loops.format_column("API_XX_XX", values, errors=errors)
    if errors == "raise":
        assert isinstance(raised.value, error)
    assert words in str(raised.value) and "at index 1" in str(raised.value)
    assert getattr(raised.value, "position") == 1
    with pytest.raises(error, match=words):
        list(loops.format_many("API_XX_XX", values, errors=errors))


def test_refusal_before_a_value_of_the_wrong_type_comes_first(loops: Plugin) -> None:
    with pytest.raises(RefusedValue) as raised:
        loops.format_column("API_XX_XX", ["FF64", "0A0", 12])
    assert raised.value.position == 1


def test_failures_that_are_no_refusal_raise_under_coerce(loops: Plugin) -> None:
    with pytest.raises(UnknownFunction) as unknown:
        loops.format_column("API_NONE", [None, "FF64"], errors="coerce")
    assert unknown.value.position == 1
    with pytest.raises(ValueError, match="errors must be"):
        loops.format_column("API_XX_XX", ["FF64"], errors="ignore")
    with pytest.raises(TypeError, match="not one str"):
        loops.format_column("API_XX_XX", "FF64")


def test_fake_plugin_failures_release_every_output(fake: tuple[Plugin, Callable[[], int]]) -> None:
    plugin, outstanding = fake
    # Outputs of the same chunk before the one that cannot be decoded go back too.
    for workers in (1, 4):
        with pytest.raises(UnicodeDecodeError):
            plugin.format_column("UNDECODABLE", ["a"] * 10_000, workers=workers)
    with pytest.raises(CallFailed) as failed:
        plugin.format_column("FAILS", ["0A0B"], errors="coerce")
    assert failed.value.position == 0
    with pytest.raises(FormattingError):
        plugin.format_column("NO_TEXT", ["0A0B"])
    # A failure that hands out a text all the same gets it back, in either loop.
    conversions: list[Callable[[str, list[str]], object]] = [
        plugin.format_column,
        lambda function_id, values: list(plugin.format_many(function_id, values)),
    ]
    for convert in conversions:
        with pytest.raises(CallFailed):
            convert("FAILS_WITH_TEXT", ["0A0B"])
    assert outstanding() == 0


def test_numpy_arrays_give_object_arrays_of_their_shape(loops: Plugin) -> None:
    texts = numpy.array([["FF64", "0102"], ["0A0", "0000"]])
    result = loops.format_column("API_XX_XX", texts, errors="coerce")
    assert result.dtype == object and result.shape == (2, 2)
    assert result.tolist() == [["255.100", "01.02"], [None, "00.00"]]
    for column in (texts.astype("S"), texts.astype(object)):
        assert loops.format_column("API_XX_XX", column, errors="coerce").tolist() == result.tolist()
    with pytest.raises(TypeError, match="dtype=str"):
        loops.format_column("API_XX_XX", numpy.array([102, 258]))


def test_series_keep_index_and_name_and_mark_missing_as_pandas_does(loops: Plugin) -> None:
    values = ["FF64", None, "0A0", "0102"]
    index = pandas.Index(["w", "x", "y", "z"], name="row")
    objects = pandas.Series(values, index=index, name="value")
    result = loops.format_column("API_XX_XX", objects, errors="coerce")
    assert result.name == "value" and result.index.equals(index) and result.dtype == object
    assert result.tolist()[::3] == ["255.100", "01.02"] and result.isna().tolist() == [False, True, True, False]
    assert all(isinstance(missing, float) for missing in result.iloc[1:3])

    texts = objects.astype("string")
    typed = loops.format_column("API_XX_XX", texts, errors="coerce")
    assert typed.dtype == texts.dtype and typed.iloc[1] is pandas.NA and typed.iloc[2] is pandas.NA

    with pytest.raises(RefusedValue) as raised:
        loops.format_column("API_XX_XX", objects)
    assert (raised.value.index, raised.value.position, raised.value.value) == ("y", 2, "0A0")


def test_series_accessor_on_a_csv_read_as_text(tmp_path: Any) -> None:
    csv = tmp_path / "session.csv"
    csv.write_text("time,value\n1,0102\n2,\n3,0A0\n4,FF64\n")
    frame = pandas.read_csv(csv, dtype=str)
    formatted = frame["value"].zqw.format("API_XX_XX", errors="coerce")
    assert formatted.tolist()[0] == "01.02" and formatted.tolist()[3] == "255.100"
    assert formatted.isna().tolist() == [False, True, True, False]
    # Read with guessed types, a column of hexadecimal digits only is numbers.
    digits = tmp_path / "digits.csv"
    digits.write_text("value\n0102\n0304\n")
    with pytest.raises(TypeError, match="dtype=str"):
        pandas.read_csv(digits)["value"].zqw.format("API_XX_XX")
    assert pandas.read_csv(digits, dtype=str)["value"].zqw.format("API_XX_XX").tolist() == ["01.02", "03.04"]
    with pytest.raises(TypeError, match="one column"):
        Plugin().format_column("API_XX_XX", frame)


MILLION = [f"{i % 0x10000:04X}" for i in range(1_000_000)]


def test_a_million_values_on_one_to_four_threads_equal_format_many(plugin: Plugin) -> None:
    assert plugin.accelerated
    many = list(plugin.format_many("API_XX_XX", MILLION))
    assert many[:3] == ["00.00", "00.01", "00.02"] and many[-1] == "66.63"
    for workers in (1, 2, 4, None):
        assert plugin.format_column("API_XX_XX", MILLION, workers=workers) == many


def test_threads_raise_the_first_refusal_in_the_columns_order(plugin: Plugin) -> None:
    values: list[object] = list(MILLION)
    values[900_000] = values[300_000] = "0A0"
    with pytest.raises(RefusedValue) as raised:
        plugin.format_column("API_XX_XX", values, workers=4)
    assert raised.value.position == 300_000
    coerced = plugin.format_column("API_XX_XX", values, workers=4, errors="coerce")
    assert coerced[300_000] is None and coerced[900_000] is None and coerced[300_001] == "147.225"
    # A refusal ahead of a value that cannot be passed still comes first.
    values[600_000] = 12
    with pytest.raises(TypeError, match="dtype=str") as wrong_type:
        plugin.format_column("API_XX_XX", values, workers=4, errors="coerce")
    assert getattr(wrong_type.value, "position") == 600_000
    with pytest.raises(RefusedValue) as raised:
        plugin.format_column("API_XX_XX", values, workers=4)
    assert raised.value.position == 300_000
    with pytest.raises(ValueError, match="0 or more"):
        plugin.format_column("API_XX_XX", values, workers=-1)


def test_equal_outputs_share_one_object_and_distinct_ones_convert_all_the_same(plugin: Plugin) -> None:
    shared = plugin.format_column("API_XX_XX", ["0102", "FF64", "0102", b"0102"])
    assert shared == ["01.02", "255.100", "01.02", "01.02"]
    assert shared[0] is shared[2] is shared[3]
    # The chunk that fills the table finds nothing in it, yet the outputs
    # after it still find theirs.
    cycles = plugin.format_column("API_XX_XX", MILLION[:200_000])
    assert cycles[5] is cycles[65_536 + 5] is cycles[131_072 + 5]
    # Outputs that all differ fill the table of shared objects, which is then
    # left aside: every value past that point still converts.
    distinct = [f"{i:08X}" for i in range(300_000)]
    many = list(plugin.format_many("API2_FORMAT1", distinct))
    for workers in (1, 4):
        assert plugin.format_column("API2_FORMAT1", distinct, workers=workers) == many


@pytest.mark.parametrize("workers", [1, 4])
def test_each_result_holds_one_reference_also_after_a_failure(plugin: Plugin, workers: int) -> None:
    values: list[object] = ["0102", None] * 150_000
    results = plugin.format_column("API_XX_XX", values, workers=workers)
    assert gc.is_tracked(results)
    # The 150,000 equal outputs share one object, which nothing else holds
    # (getrefcount's argument aside; outside the assert, which keeps one).
    references = sys.getrefcount(results[0])
    assert references == 150_000 + 1
    if sys.version_info < (3, 12):  # None is immortal from 3.12 on
        # The chunks converted past a refusal stored outputs and None too:
        # the failed column's list gives back what it took (a miscount would
        # be off by the 149,000 None past the refusal; pytest's own frames
        # may move the count by one or two).
        nones = sys.getrefcount(None)
        values[1_001] = "0A0"
        with pytest.raises(RefusedValue):
            plugin.format_column("API_XX_XX", values, workers=workers)
        assert abs(sys.getrefcount(None) - nones) < 100


@pytest.mark.skipif(sys.version_info >= (3, 12), reason="no str is made without its characters from 3.12 on")
def test_a_str_made_through_the_old_c_api_converts(plugin: Plugin) -> None:
    made = ctypes.pythonapi.PyUnicode_FromUnicode
    made.restype, made.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_ssize_t]
    characters = ctypes.pythonapi.PyUnicode_AsUnicode
    characters.restype, characters.argtypes = ctypes.POINTER(ctypes.c_wchar), [ctypes.py_object]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        legacy = made(None, 4)
    for i, character in enumerate("FF64"):
        characters(legacy)[i] = character
    # Put in the column untouched: anything that reads it would place its
    # characters first.
    for workers in (1, 4):
        assert plugin.format_column("API_XX_XX", ["0102"] * 5000 + [legacy], workers=workers)[-1] == "255.100"


class Interrupted(Exception):
    pass


@contextlib.contextmanager
def interrupting(plugin: Plugin, handler: Callable[[int, object], None]) -> Iterator[ctypes.CDLL]:
    """The fake plug-in's INTERRUPTS sends SIGINT during its 3,000th call
    from now on, which `handler` takes meanwhile."""
    fake_library = ctypes.CDLL(str(plugin.path))
    fake_library.FakeInterruptAt(3000)
    previous = signal.signal(signal.SIGINT, handler)
    try:
        yield fake_library
    finally:
        signal.signal(signal.SIGINT, previous)


@pytest.mark.parametrize("workers", [1, 4])
def test_an_interrupt_stops_a_long_column_between_chunks(
    fake: tuple[Plugin, Callable[[], int]], workers: int
) -> None:
    plugin, outstanding = fake

    def interrupt(signal_number: int, frame: object) -> None:
        raise Interrupted

    with interrupting(plugin, interrupt) as fake_library, pytest.raises(Interrupted):
        plugin.format_column("INTERRUPTS", ["a"] * 1_000_000, workers=workers)
    assert 3000 <= fake_library.FakeInterruptingCalls() < 100_000
    assert outstanding() == 0


@pytest.mark.parametrize("workers", [1, 4])
def test_a_column_changed_while_it_converts_stops_with_an_error(
    fake: tuple[Plugin, Callable[[], int]], workers: int
) -> None:
    plugin, outstanding = fake
    values = [f"a{i}" for i in range(1_000_000)]
    filler: list[int] = []

    def change(signal_number: int, frame: object) -> None:
        # The values are freed; numbers of their size take the memory, so
        # that a chunk reading the column's objects rather than its own
        # copies would be likely to meet them.
        values[:] = ["b"] * 10
        filler.extend((1 << 239) + i for i in range(1_000_000))

    with interrupting(plugin, change), pytest.raises(RuntimeError, match="changed size"):
        plugin.format_column("INTERRUPTS", values, workers=workers)
    assert outstanding() == 0


def test_package_answers_without_its_compiled_loops(tmp_path: Any) -> None:
    script = (
        "import zqwformatting\n"
        "plugin = zqwformatting.Plugin()\n"
        "print(zqwformatting.ACCELERATED, plugin.accelerated,"
        " plugin.format_column('API_XX_XX', ['FF64', '0A0', None], errors='coerce'))\n"
    )
    environment = {**os.environ, zqwformatting.PURE_PYTHON_VARIABLE: "1"}
    shown = subprocess.run(
        [sys.executable, "-c", script], env=environment, capture_output=True, text=True, check=True
    ).stdout
    assert shown == "False False ['255.100', None, None]\n"
