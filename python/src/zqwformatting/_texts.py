"""What a value must be for the plug-in to receive it, and the errors of one
that cannot be passed. The compiled loops (extension/loops.c) apply the same
rules and report a failure by the kinds below."""

from __future__ import annotations

import math
import numbers
import sys

# The kinds of failure that the loops report; loops.c numbers them alike.
ANSWER = 0  # the plug-in's Status and ErrorCode
NOT_TEXT = 1
NUL = 2
NOT_ASCII = 3
CLOSED = 4

#: Said with every number given as a value: the usual cause is a column read
#: with pandas' guessed types ("0102" read as the integer 102).
NUMBER_HINT = "read the column as text, e.g. pandas.read_csv(..., dtype=str)"


def missing_objects() -> tuple[object, ...]:
    """The objects besides None and NaN that mark a missing value: pandas'
    own, when pandas was imported (a value cannot be one otherwise)."""
    pandas = sys.modules.get("pandas")
    return (pandas.NA, pandas.NaT) if pandas is not None else ()


def is_missing(value: object, missing: tuple[object, ...]) -> bool:
    if value is None or any(value is marker for marker in missing):
        return True
    return isinstance(value, float) and math.isnan(value)


def passable(value: object, missing: tuple[object, ...] | None) -> tuple[int, bytes | None]:
    """The kind of ``value`` and the bytes the plug-in receives for it (None
    for a missing value). ``missing`` None: no value counts as missing."""
    if isinstance(value, bytes):
        data = value
    elif isinstance(value, str):
        if not value.isascii():
            return NOT_ASCII, None
        data = value.encode("ascii")
    elif missing is not None and is_missing(value, missing):
        return ANSWER, None
    else:
        return NOT_TEXT, None
    # The plug-in reads up to the first NUL: a NUL inside would cut the text silently.
    if b"\0" in data:
        return NUL, None
    return ANSWER, data


def text_error(kind: int, what: str, value: object) -> Exception:
    """The exception for a value of ``kind`` other than ANSWER; ``what``
    names it ("value", "value at index 3")."""
    if kind == NOT_TEXT:
        hint = f": {NUMBER_HINT}" if isinstance(value, numbers.Number) else ""
        return TypeError(f"{what} must be str or bytes, not {type(value).__name__}{hint}")
    if kind == NOT_ASCII:
        return TypeError(
            f"{what} must be str of ASCII characters or bytes: {value!r} is not ASCII"
            " (pass the bytes the plug-in should read instead)"
        )
    if kind == NUL:
        return ValueError(f"{what} holds a NUL character: {value!r}")
    raise AssertionError(f"no text error of kind {kind}")


def as_bytes(text: object, what: str) -> bytes:
    """The bytes the plug-in receives for a str (ASCII only) or bytes argument."""
    # The common cases first, without a call: format() takes this twice.
    if type(text) is str and text.isascii() and "\0" not in text:
        return text.encode("ascii")
    if type(text) is bytes and b"\0" not in text:
        return text
    kind, data = passable(text, None)
    if data is None:
        raise text_error(kind, what, text)
    return data
