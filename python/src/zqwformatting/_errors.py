"""The exceptions of a call the plug-in did not convert, with its own codes."""

from __future__ import annotations

from typing import Any, Final

# What each Status and ErrorCode pair of a call means, as the C header states
# it (a test holds this table against the header's).
MEANINGS: Final[dict[tuple[int, int], str]] = {
    (1, 67): "the identifier is not registered (matched exactly: case and blanks count)",
    (2, -2): "the identifier, the input or `output` is null",
    (2, -3): "the input has a length the function does not accept",
    (2, -4): "a field of the input cannot be read (not hexadecimal, not a symbol, ...)",
    (2, -1): "the call failed inside the plug-in (memory ran out, or the INI file could not be read for now); try again",
}


#: The ErrorCodes that, with Status 2, refuse the value itself; errors="coerce"
#: turns these, and only these, into missing values.
REFUSAL_CODES: Final[tuple[int, ...]] = (-2, -3, -4)


class FormattingError(Exception):
    """A call that the plug-in answered with a Status other than 0.

    Attributes:
        function_id: the identifier as it was given.
        value: the input as it was given (``None`` for a call that takes none).
        status: the Status the plug-in returned.
        error_code: the ErrorCode the plug-in wrote.
        meaning: what the pair means, from the table of ``ZQWFormattingAPI.h``.
        position: for a value of a column or of ``format_many``, its position
            from 0; ``None`` for ``format``.
        index: the value's label in its pandas Series, elsewhere its position.
    """

    def __init__(
        self,
        function_id: str | bytes,
        value: str | bytes | None,
        status: int,
        error_code: int,
        *,
        position: int | None = None,
        index: object = None,
    ) -> None:
        self.function_id = function_id
        self.value = value
        self.status = status
        self.error_code = error_code
        self.position = position
        self.index = position if index is None else index
        self.meaning = MEANINGS.get(
            (status, error_code), "a Status and ErrorCode this package does not know"
        )
        subject = f"{function_id!r}" if value is None else f"{function_id!r} of {value!r}"
        where = "" if position is None else f" at index {self.index!r}"
        super().__init__(
            f"{subject}{where}: {self.meaning} (Status {status}, ErrorCode {error_code})"
        )

    def __reduce__(self) -> tuple[object, ...]:
        # Whole across processes (multiprocessing, a Dask worker's error):
        # the default would call the class with the message alone.
        arguments = (self.function_id, self.value, self.status, self.error_code)
        return (_rebuild, (type(self), arguments, {"position": self.position, "index": self.index}))


def _rebuild(kind: type[FormattingError], arguments: tuple[Any, ...], keywords: dict[str, Any]) -> FormattingError:
    return kind(*arguments, **keywords)


class UnknownFunction(FormattingError, LookupError):
    """The plug-in has no function of this identifier (Status 1, ErrorCode 67)."""


class RefusedValue(FormattingError, ValueError):
    """The function refused the value (Status 2; ErrorCode -3 for a length it
    does not accept, -4 for a field it cannot read, -2 for a null argument)."""


class CallFailed(FormattingError):
    """The call failed inside the plug-in for want of a resource (Status 2,
    ErrorCode -1): memory ran out, or the INI file could not be read for now
    (no file descriptor left, a read error that may pass); the same call may
    succeed when tried again."""


class PluginClosed(ValueError):
    """A call on a plug-in that was closed."""


def error_for(
    function_id: str | bytes,
    value: str | bytes | None,
    status: int,
    error_code: int,
    *,
    position: int | None = None,
    index: object = None,
) -> FormattingError:
    """The exception that stands for a call's Status and ErrorCode."""
    kind: type[FormattingError] = FormattingError
    if (status, error_code) == (1, 67):
        kind = UnknownFunction
    elif status == 2 and error_code in REFUSAL_CODES:
        kind = RefusedValue
    elif (status, error_code) == (2, -1):
        kind = CallFailed
    return kind(function_id, value, status, error_code, position=position, index=index)
