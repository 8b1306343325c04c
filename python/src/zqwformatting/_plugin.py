"""The plug-in loaded through ctypes and its five exports."""

from __future__ import annotations

import codecs
import ctypes
import os
import stat
import threading
import weakref
from pathlib import Path
from types import TracebackType
from typing import Any, Callable, Iterable, Iterator, Literal, Union, overload

import _ctypes

from . import _columns, _explain, _texts
from ._errors import REFUSAL_CODES, CallFailed, PluginClosed, error_for
from ._pure import PureLoops, call_once

try:
    from . import _loops  # type: ignore[attr-defined]
except ImportError:  # a build without a C compiler, or the sources themselves
    _loops = None

#: Set (to anything but "" or "0") to make every Plugin use the pure-Python loops.
PURE_PYTHON_VARIABLE = "ZQWFORMATTING_PURE_PYTHON"

#: The library file the wheel ships, beside this module, with the example INI
#: file next to it (the plug-in reads the INI named after its own file).
LIBRARY_FILE = "ZQWFormattingAPI.dll" if os.name == "nt" else "ZQWFormattingAPI.so"

#: The code page of the plug-in's texts where its INI file gives no other: the
#: Windows build hands out its INI's values in the ANSI code page, and the Linux
#: build decodes a UTF-16 LE INI file (mark FF FE) to Windows-1252.
ENCODING = "cp1252"

#: The mark of a UTF-16 LE INI file, the only mark the plug-in recognises (as
#: Windows does): it decodes such a file to Windows-1252. A UTF-8 mark is
#: bytes of line 1, which no value holds.
_UNICODE_MARK = b"\xff\xfe"
_UTF8_MARK = b"\xef\xbb\xbf"

#: How much of the INI file the package looks at to tell UTF-8 from
#: Windows-1252: enough for any real INI file, small enough to read in a
#: fraction of a millisecond.
_INI_LOOK_LIMIT = 256 * 1024

Text = Union[str, bytes]
PathArgument = Union[str, "os.PathLike[str]"]

_OUTPUT = ctypes.POINTER(ctypes.c_char_p)
_COUNT = ctypes.POINTER(ctypes.c_int32)
_LIST = ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p))

# Each export with its result type and argument types, as the C header gives them.
_SIGNATURES = {
    "GetNbFunction": (ctypes.c_int32, ()),
    "GetFunctionIDList": (None, (_LIST, _COUNT)),
    "FreeArray": (None, (_LIST, ctypes.c_int32)),
    "FunctionCall": (ctypes.c_int32, (ctypes.c_char_p, ctypes.c_char_p, _OUTPUT, _COUNT)),
    "FreeData": (None, (_OUTPUT,)),
}


def _unload(handle: int) -> None:
    if os.name == "nt":
        _ctypes.FreeLibrary(handle)  # type: ignore[attr-defined]
    else:
        _ctypes.dlclose(handle)  # type: ignore[attr-defined]


def _ini_head(ini: Path) -> bytes | None:
    """The first bytes of ``ini`` if it is a regular file, else ``None``.

    Opened without blocking and checked before reading: a FIFO, a device or a
    folder is never read, and a regular file only up to the look limit.
    """
    flags = os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_NOCTTY", 0) | getattr(os, "O_CLOEXEC", 0)
    try:
        descriptor = os.open(ini, flags)
    except OSError:
        return None
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            return None
        return os.read(descriptor, _INI_LOOK_LIMIT)
    except OSError:
        return None
    finally:
        os.close(descriptor)


def encoding_of_ini(head: bytes | None) -> str:
    """The encoding of the texts that an INI file beginning with ``head``
    gives on Linux (``None``: no file, or none that can be read).

    A UTF-16 LE file (its FF FE mark) is decoded to Windows-1252. Any other
    file is handed out as its bytes stand: UTF-8 when what was looked at is
    valid UTF-8 and not ASCII alone, a UTF-8 mark aside (a sequence cut by the
    look limit counts as valid), Windows-1252 otherwise.
    """
    if head is None or head.startswith(_UNICODE_MARK):
        return ENCODING
    head = head.removeprefix(_UTF8_MARK)
    if head.isascii():
        return ENCODING
    try:
        codecs.getincrementaldecoder("utf-8")().decode(head, final=len(head) < _INI_LOOK_LIMIT)
    except UnicodeDecodeError:
        return ENCODING
    return "utf-8"


def _output_encoding(library: Path) -> str:
    """The encoding of the texts that the INI file beside ``library`` gives;
    the Windows build gives them in the system's ANSI code page."""
    if os.name == "nt":
        return "mbcs"
    # The plug-in's INI is its file name up to the last period, with ".ini";
    # a name without a period names none.
    if not library.suffix:
        return ENCODING
    return encoding_of_ini(_ini_head(library.with_suffix(".ini")))


def _library_path(path: PathArgument | None) -> str:
    if path is None:
        named = str(Path(__file__).with_name(LIBRARY_FILE))
    else:
        # Relative to the current folder, never searched for along the loader's
        # path; not normalised, so that ".." and links are followed as the
        # loader follows them and the INI file beside the file they lead to is read.
        named = os.path.join(os.getcwd(), os.fspath(path))
    if not os.path.isfile(named):
        hint = " (the package was not installed from its wheel)" if path is None else ""
        raise FileNotFoundError(f"no plug-in file at {named}{hint}")
    return named


def _address(function: Any) -> int:
    address = ctypes.cast(function, ctypes.c_void_p).value
    assert address is not None
    return address


def _coerces(errors: str) -> bool:
    if errors not in ("raise", "coerce"):
        raise ValueError(f'errors must be "raise" or "coerce", not {errors!r}')
    return errors == "coerce"


class Plugin:
    """A loaded copy of the ZQWFormattingAPI plug-in.

    ``Plugin()`` loads the plug-in shipped in this package, which reads the
    example ``ZQWFormattingAPI.ini`` beside it; ``Plugin(path)`` loads the
    plug-in file named (an unpacked bundle's, say), which reads the INI file
    beside it named after it. Every call converts a value exactly as a host
    application loading the same file shows it.

    Values are ``str`` (ASCII characters only) or ``bytes``: mostly the hex
    digits, two per byte, of what a control unit sent. Outputs are
    ``str`` decoded from the plug-in's bytes in the encoding its INI file gives
    them (``encoding``, found when the plug-in is loaded unless named): on
    Windows the system's ANSI code page; on Linux Windows-1252 (cp1252) for a
    UTF-16 LE file (FF FE mark), which the plug-in decodes to it, and for the
    bytes of any other file as they stand: UTF-8 when its first 256 KiB are
    UTF-8 and not ASCII alone, Windows-1252 otherwise. ``raw=True`` gives the
    bytes themselves. A few bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no
    character in Windows-1252: an output holding one raises
    ``UnicodeDecodeError``, and ``raw=True`` gives it.

    A call that the plug-in refuses raises an exception carrying its Status and
    ErrorCode: ``UnknownFunction``, ``RefusedValue`` or ``CallFailed``. Every
    buffer the plug-in hands out goes back to it before a method returns or
    raises.

    Several threads may call one ``Plugin`` at once, as they may call the
    plug-in, and a child process forked at any moment may use and close the
    ``Plugin`` objects it inherits. ``close()``, or leaving a ``with`` block,
    unloads it once the calls running in other threads have ended; later
    calls raise ``PluginClosed``. A ``Plugin`` that is never closed stays
    loaded until the process ends.
    """

    def __init__(self, path: PathArgument | None = None, *, encoding: str | None = None) -> None:
        self._path = Path(_library_path(path))
        self._encoding = encoding if encoding is not None else _output_encoding(self._path)
        # The ordinary dlopen/LoadLibrary error, with the system's reason, if it
        # fails; for a file of another processor, the loader's "No such file".
        try:
            library = ctypes.CDLL(str(self._path))
        except OSError:
            if reason := _explain.mismatch_reason(self._path):
                raise OSError(f"cannot load {self._path}: {reason}") from None
            raise
        try:
            exports = {name: getattr(library, name) for name in _SIGNATURES}
        except AttributeError as missing:
            _unload(library._handle)
            raise OSError(f"{self._path} is not a ZQWFormattingAPI plug-in: {missing}") from None
        for name, (result, arguments) in _SIGNATURES.items():
            exports[name].restype = result
            exports[name].argtypes = arguments
        # GetNbFunction is only required: the identifier list brings its count.
        self._library: ctypes.CDLL | None = library
        self._get_function_id_list = exports["GetFunctionIDList"]
        self._free_array = exports["FreeArray"]
        self._function_call = exports["FunctionCall"]
        self._free_data = exports["FreeData"]
        self._reset_calls()
        self._loops: Any = (
            _loops.Binding(_address(self._function_call), _address(self._free_data))
            if _accelerated()
            else PureLoops(self._function_call, self._free_data, self._enter_call, self._leave_call)
        )
        _LIVE.add(self)

    def _reset_calls(self) -> None:
        # Calls in progress keep the library loaded: close() waits for them.
        self._lock = threading.Lock()
        self._idle = threading.Condition(self._lock)
        self._calls = 0

    @property
    def path(self) -> Path:
        """The plug-in file that was loaded."""
        return self._path

    @property
    def library_version(self) -> str | None:
        """The version the plug-in's file carries (the .so's version note, the
        DLL's version resource), or ``None`` if it carries none."""
        return _explain.identify_library(self._path).version

    def explain(self) -> _explain.Explanation:
        """Which INI file the plug-in reads, how Windows reads it, and where
        each configured value in use comes from, with warnings."""
        return _explain.explain(lambda function_id, value: self.format(function_id, value, raw=True), self._path)

    @property
    def encoding(self) -> str:
        """The encoding in which outputs are decoded."""
        return self._encoding

    @property
    def closed(self) -> bool:
        """Whether the plug-in was closed."""
        return self._library is None

    @property
    def accelerated(self) -> bool:
        """Whether ``format_column`` and ``format_many`` run in the compiled
        extension module (else in Python, slower, with the same results)."""
        return not isinstance(self._loops, PureLoops)

    def __repr__(self) -> str:
        return f"<zqwformatting.Plugin {str(self._path)!r}{' closed' if self.closed else ''}>"

    def __enter__(self) -> Plugin:
        return self

    def __exit__(
        self,
        kind: type[BaseException] | None,
        error: BaseException | None,
        traceback: TracebackType | None,
    ) -> None:
        self.close()

    def close(self) -> None:
        """Unloads the plug-in, after the calls other threads are making have
        ended. Closing a closed plug-in does nothing."""
        with self._lock:
            library, self._library = self._library, None
            # The compiled format_many calls with the interpreter lock held,
            # uncounted: told now, it makes no call after this.
            self._loops.close()
            while self._calls:
                self._idle.wait()
        if library is not None:
            _unload(library._handle)

    def _enter_call(self) -> None:
        with self._lock:
            if self._library is None:
                raise self._closed_error()
            self._calls += 1

    def _leave_call(self) -> None:
        with self._lock:
            self._calls -= 1
            if self._library is None and not self._calls:
                self._idle.notify_all()

    def _closed_error(self) -> PluginClosed:
        return PluginClosed(f"the plug-in {self._path} is closed")

    def _failure(
        self, function_id: Text, label: Callable[[int], object] | None
    ) -> Callable[[int, object, int, int, int], BaseException]:
        """What the loops call to make the exception of a value at a position;
        ``label`` gives a position's label in its Series."""

        def fail(position: int, value: object, kind: int, status: int, error_code: int) -> BaseException:
            index = position if label is None else label(position)
            if kind == _texts.CLOSED:
                return self._closed_error()
            if kind == _texts.ANSWER:
                return error_for(
                    function_id, value, status, error_code, position=position, index=index  # type: ignore[arg-type]
                )
            error = _texts.text_error(kind, f"value at index {index!r}", value)
            error.position, error.index = position, index  # type: ignore[attr-defined]
            return error

        return fail

    def functions(self) -> list[str]:
        """The identifiers of the plug-in's functions, in the plug-in's order
        (ascending byte order)."""
        entries = ctypes.POINTER(ctypes.c_char_p)()
        count = ctypes.c_int32(0)
        self._enter_call()
        try:
            self._get_function_id_list(ctypes.byref(entries), ctypes.byref(count))
            try:
                identifiers = [entries[i] for i in range(count.value)] if entries else None
            finally:
                self._free_array(ctypes.byref(entries), count.value)
        finally:
            self._leave_call()
        if identifiers is None:
            # The plug-in writes nothing when memory runs out while it builds the list.
            raise CallFailed("GetFunctionIDList", None, 2, -1)
        return [identifier.decode(ENCODING) for identifier in identifiers]

    @overload
    def format(self, function_id: Text, value: Text, *, raw: Literal[False] = False) -> str: ...

    @overload
    def format(self, function_id: Text, value: Text, *, raw: Literal[True]) -> bytes: ...

    def format(self, function_id: Text, value: Text, *, raw: bool = False) -> str | bytes:
        """Converts one value with the function ``function_id``.

        Returns the output decoded as ``encoding`` says, or its bytes with
        ``raw=True``. Raises ``TypeError`` for an identifier or value that is
        neither ``str`` nor ``bytes``, or a ``str`` that is not ASCII,
        ``ValueError`` for one holding a NUL, ``UnknownFunction``,
        ``RefusedValue`` or ``CallFailed`` for a call the plug-in refuses.
        """
        function_bytes = _texts.as_bytes(function_id, "function_id")
        data = _texts.as_bytes(value, "value")
        self._enter_call()
        try:
            status, error_code, output = call_once(self._function_call, self._free_data, function_bytes, data)
        finally:
            self._leave_call()
        if status != 0 or output is None:
            raise error_for(function_id, value, status, error_code)
        return output if raw else output.decode(self._encoding)

    @overload
    def format_many(
        self,
        function_id: Text,
        values: Iterable[object],
        *,
        raw: Literal[False] = False,
        errors: str = "raise",
    ) -> Iterator[str | None]: ...

    @overload
    def format_many(
        self, function_id: Text, values: Iterable[object], *, raw: Literal[True], errors: str = "raise"
    ) -> Iterator[bytes | None]: ...

    def format_many(
        self, function_id: Text, values: Iterable[object], *, raw: bool = False, errors: str = "raise"
    ) -> Iterator[str | None] | Iterator[bytes | None]:
        """Converts each value of ``values`` with the function ``function_id``,
        as ``format`` does, one call per value as the iterator returned is read.

        Nothing is gathered: an iterator of values is read one value at a
        time. A missing value (``None``, NaN, ``pandas.NA``) gives ``None``.
        With ``errors="raise"`` the first value refused raises its exception,
        which carries the value's ``position`` and ``index``, from the
        iterator, which then ends; with ``errors="coerce"`` a refused value
        gives ``None``. The identifier is checked on the first value.
        """
        coerce = _coerces(errors)
        function_bytes = _texts.as_bytes(function_id, "function_id")
        encoding = None if raw else self._encoding
        outputs: Iterator[Any] = self._loops.many(
            function_bytes,
            values,
            coerce,
            None,
            _texts.missing_objects(),
            REFUSAL_CODES,
            encoding,
            self._failure(function_id, None),
        )
        return outputs

    def format_column(
        self, function_id: Text, values: Any, *, errors: str = "raise", workers: int | None = 1
    ) -> Any:
        """Converts a whole column with the function ``function_id``, in
        compiled code where the package has it (``accelerated``).

        ``values``: a list or any iterable of ``str``/``bytes``, a numpy array
        (of ``str``, ``bytes`` or objects) or a pandas Series. The result has
        its shape: a list; an object array of the same shape; a Series with
        the same index and name (of the "string" dtype for one of that dtype).

        A missing value (``None``, NaN, ``pandas.NA``) stays missing: ``None``,
        in a Series NaN (``pandas.NA`` in a "string" Series). With
        ``errors="raise"`` the first value refused raises ``RefusedValue``
        carrying its ``position``, its ``index`` (its label in a Series) and
        the ``value``; with ``errors="coerce"`` a refused value becomes
        missing. Under both a number raises ``TypeError`` (read the column as
        text: ``dtype=str``), as does a ``str`` that is not ASCII; a failure
        inside the plug-in (``CallFailed``) or an unknown identifier raise.

        ``workers``: how many threads convert chunks of the column at once,
        without the interpreter lock, while the calling thread makes the new
        outputs in the column's order; ``0`` or ``None`` for every core the
        process may use. With one, the calling thread converts, releasing the
        interpreter lock while it works on each chunk. A list is read as it
        is, chunk by chunk: one whose size another thread changes meanwhile
        raises ``RuntimeError``.
        """
        coerce = _coerces(errors)
        threads = _columns.worker_count(workers)
        function_bytes = _texts.as_bytes(function_id, "function_id")
        column = _columns.column_of(values)
        self._enter_call()
        try:
            results: list[object] = self._loops.convert(
                function_bytes,
                column.items,
                threads,
                coerce,
                column.marker,
                _texts.missing_objects(),
                REFUSAL_CODES,
                self._encoding,
                self._failure(function_id, column.label),
            )
        finally:
            self._leave_call()
        return column.rebuild(results)


def _accelerated() -> bool:
    return _loops is not None and os.environ.get(PURE_PYTHON_VARIABLE, "") in ("", "0")


#: Whether a Plugin made now converts columns and format_many in compiled
#: code: the extension module is there and not turned off by the variable.
ACCELERATED = _accelerated()

# Every Plugin alive, whose lock and count of calls in progress a forked
# child makes anew: the threads that held them do not exist in the child.
_LIVE: weakref.WeakSet[Plugin] = weakref.WeakSet()

_shared_lock = threading.Lock()
_shared: Plugin | None = None


def shared_plugin() -> Plugin:
    """The process's own copy of the shipped plug-in, loaded on first use:
    the one the pandas accessor and the Dask partitions use."""
    global _shared
    with _shared_lock:
        if _shared is None or _shared.closed:
            _shared = Plugin()
        return _shared


def _after_fork_in_child() -> None:
    global _shared_lock
    _shared_lock = threading.Lock()
    for plugin in list(_LIVE):
        plugin._reset_calls()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_after_fork_in_child)
