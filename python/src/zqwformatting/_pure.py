"""The loops of format_column and format_many in Python, for where the
compiled extension module is absent or turned off: the same arguments and
results as its Binding, one ctypes call per value."""

from __future__ import annotations

import ctypes
from typing import Any, Callable, Iterable, Iterator

from ._texts import ANSWER, CLOSED, passable

Fail = Callable[[int, object, int, int, int], BaseException]

def call_once(function_call: Any, free_data: Any, function_id: bytes, data: bytes) -> tuple[int, int, bytes | None]:
    """One FunctionCall: its Status, its ErrorCode and a copy of its output,
    which goes back to the plug-in at once."""
    output = ctypes.c_char_p()
    error = ctypes.c_int32()
    output_argument = ctypes.byref(output)
    status = function_call(function_id, data, output_argument, ctypes.byref(error))
    text = None
    if status == 0:
        try:
            text = output.value
        finally:
            free_data(output_argument)
    return status, error.value, text


class PureLoops:
    """``convert`` runs with the caller counting it as a call in progress;
    ``many`` counts each value's call itself with ``enter`` and ``leave``,
    as ctypes lets other threads run during a call."""

    def __init__(
        self,
        function_call: Any,
        free_data: Any,
        enter: Callable[[], None],
        leave: Callable[[], None],
    ) -> None:
        self._function_call = function_call
        self._free_data = free_data
        self._enter = enter
        self._leave = leave
        self._closed = False

    def close(self) -> None:
        self._closed = True

    def _convert_one(
        self,
        position: int,
        value: object,
        job: tuple[bytes, bool, object, tuple[object, ...], tuple[int, ...], str | None, Fail],
        counted: bool,
    ) -> object:
        """The result of one value; ``counted``: the call counts itself as a
        call in progress."""
        function_id, coerce, marker, missing, refusals, encoding, fail = job
        kind, data = passable(value, missing)
        if kind != ANSWER:
            raise fail(position, value, kind, 0, 0)
        if data is None:
            return marker
        if counted:
            self._enter()
        try:
            status, error_code, text = call_once(self._function_call, self._free_data, function_id, data)
        finally:
            if counted:
                self._leave()
        if status == 0 and text is not None:
            return text if encoding is None else text.decode(encoding)
        if coerce and status == 2 and error_code in refusals:
            return marker
        raise fail(position, value, ANSWER, status, error_code)

    def convert(
        self,
        function_id: bytes,
        values: list[object],
        workers: int,
        coerce: bool,
        marker: object,
        missing: tuple[object, ...],
        refusals: tuple[int, ...],
        encoding: str | None,
        fail: Fail,
    ) -> list[object]:
        """The outputs of ``values``; ``workers`` changes nothing here, as
        threads running Python would take turns."""
        if self._closed:
            raise fail(0, None, CLOSED, 0, 0)
        job = (function_id, coerce, marker, missing, refusals, encoding, fail)
        return [self._convert_one(position, value, job, counted=False) for position, value in enumerate(values)]

    def many(
        self,
        function_id: bytes,
        values: Iterable[object],
        coerce: bool,
        marker: object,
        missing: tuple[object, ...],
        refusals: tuple[int, ...],
        encoding: str | None,
        fail: Fail,
    ) -> Iterator[object]:
        job = (function_id, coerce, marker, missing, refusals, encoding, fail)
        for position, value in enumerate(values):
            yield self._convert_one(position, value, job, counted=True)
