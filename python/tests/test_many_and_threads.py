"""format_many over long and lazy inputs, and one plug-in called from
several threads."""

from __future__ import annotations

import sys
import threading
from collections.abc import Callable, Iterator
from pathlib import Path

import pytest

from zqwformatting import Plugin, PluginClosed, RefusedValue

COUNT = 100_000


def minutes_seconds(seconds: int) -> str:
    # The example INI's template is $MINUTES$:$SECONDS$, each of two digits at least.
    return f"{seconds // 60:02d}:{seconds % 60:02d}"


def test_format_many_reads_a_generator_lazily(plugin: Plugin) -> None:
    pulled = 0

    def values() -> Iterator[str]:
        nonlocal pulled
        for i in range(COUNT):
            pulled += 1
            yield f"{i % 0x10000:04X}"

    outputs = plugin.format_many("API_MIN_SEC_2OCTETS", values())
    assert pulled == 0
    assert next(outputs) == "00:00"
    assert pulled == 1
    for i, output in enumerate(outputs, start=1):
        assert output == minutes_seconds(i % 0x10000)
        # Each value is read when its output is asked for, not before.
        assert pulled == i + 1
    assert pulled == COUNT


def test_format_many_raw_and_mixed_inputs(plugin: Plugin) -> None:
    assert list(plugin.format_many("API_XX_XX", ["0A0B", b"FF64"], raw=True)) == [b"10.11", b"255.100"]
    assert list(plugin.format_many("API_XX_XX", [])) == []


def test_format_many_raises_at_the_refused_value_and_ends(plugin: Plugin) -> None:
    outputs = plugin.format_many("API_XX_XX", ["0A0B", "0A0", "FF64"])
    assert next(outputs) == "10.11"
    with pytest.raises(RefusedValue) as raised:
        next(outputs)
    assert (raised.value.value, raised.value.error_code) == ("0A0", -3)
    assert list(outputs) == []


CASES = [
    ("API_DATE_from_JJMMAA_BCD", "050312", "05 / 03 / 2012"),
    ("API_TEMPS_ECOULE_7OCTETS", "01000A0001E240", "1 y 10 d 34:17:36"),
    ("API_CODE_INJECTEUR", "0102030A1F", "123AZ"),
    ("API_XX_XX", "FF64", "255.100"),
]


def test_eight_threads_call_one_plugin(plugin: Plugin) -> None:
    start = threading.Barrier(8)
    failures: list[str] = []

    def work(thread: int) -> None:
        start.wait()
        for round_ in range(2_000):
            function_id, value, expected = CASES[(thread + round_) % len(CASES)]
            output = plugin.format(function_id, value)
            if output != expected:
                failures.append(f"thread {thread}: {function_id}({value}) gave {output!r}")
        seconds = [f"{s:04X}" for s in range(thread, 2_000 * 8, 8)]
        for hexadecimal, many in zip(seconds, plugin.format_many("API_MIN_SEC_2OCTETS", seconds)):
            if many != minutes_seconds(int(hexadecimal, 16)):
                failures.append(f"thread {thread}: {hexadecimal} gave {many!r}")

    threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


def test_close_while_threads_call_lets_each_call_end_whole(
    staged_plugin: Callable[[bytes], Path],
) -> None:
    """Every call either converts or raises PluginClosed: none runs in an
    unloaded library. A copy of its own, which no other Plugin holds loaded,
    is unloaded for real when closed; threads switching often and many rounds
    give close() many chances to meet a call in progress."""
    path = staged_plugin(b"")
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        for _ in range(50):
            assert close_during_calls(Plugin(path)) == ["closed"] * 8
    finally:
        sys.setswitchinterval(interval)


def close_during_calls(plugin: Plugin) -> list[str]:
    warmed = threading.Barrier(9)
    outcomes: list[str] = []

    def work() -> None:
        plugin.format("API_XX_XX", "FF64")
        warmed.wait()
        try:
            while True:
                if plugin.format("API_XX_XX", "FF64") != "255.100":
                    outcomes.append("wrong output")
        except PluginClosed:
            outcomes.append("closed")

    threads = [threading.Thread(target=work) for _ in range(8)]
    for thread in threads:
        thread.start()
    warmed.wait()
    plugin.close()
    for thread in threads:
        thread.join()
    return outcomes
