"""The plug-in loaded through ctypes and its five exports."""

from __future__ import annotations

import ctypes
import os
import threading
from pathlib import Path
from types import TracebackType
from typing import Iterable, Iterator, Literal, Union, overload

import _ctypes

from . import _explain
from ._errors import CallFailed, PluginClosed, error_for

#: The library file the wheel ships, beside this module, with the example INI
#: file next to it (the plug-in reads the INI named after its own file).
LIBRARY_FILE = "ZQWFormattingAPI.dll" if os.name == "nt" else "ZQWFormattingAPI.so"

#: The code page of the plug-in's texts where its INI file gives no other: the
#: Windows build hands out its INI's values in the ANSI code page, and the Linux
#: build decodes a UTF-16 LE INI file (mark FF FE) to Windows-1252.
ENCODING = "cp1252"

#: The one byte-order mark that makes an INI file Unicode, as on Windows; a
#: UTF-8 mark is bytes of line 1, after which values pass as their bytes.
_UTF16_MARK = b"\xff\xfe"
_UTF8_MARK = b"\xef\xbb\xbf"

#: How much of the INI file the plug-in reads at most; past it, the defaults.
_INI_READ_LIMIT = 64 * 1024 * 1024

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


def _as_bytes(text: object, what: str) -> bytes:
    """The bytes the plug-in receives for a str (ASCII only) or bytes argument."""
    if isinstance(text, bytes):
        data = text
    elif isinstance(text, str):
        data = text.encode("ascii")
    else:
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    # The plug-in reads up to the first NUL: a NUL inside would cut the text silently.
    if b"\0" in data:
        raise ValueError(f"{what} holds a NUL character: {text!r}")
    return data


def _output_encoding(library: Path) -> str:
    """The encoding of the texts that the INI file beside ``library`` gives.

    The Linux build passes the bytes of a file that is not UTF-16 LE through
    as they stand, a UTF-8 mark being bytes of line 1 as on Windows: such a
    file that is valid UTF-8, and not ASCII alone, gives UTF-8 texts. Any
    other file (UTF-16 LE, ASCII, other bytes, no file) gives Windows-1252.
    The Windows build gives its values in the system's ANSI code page.
    """
    if os.name == "nt":
        return "mbcs"
    # The plug-in's INI is its file name up to the last period, with ".ini";
    # a name without a period names none.
    if not library.suffix:
        return ENCODING
    try:
        with open(library.with_suffix(".ini"), "rb") as file:
            contents = file.read(_INI_READ_LIMIT)
    except OSError:
        return ENCODING
    if contents.startswith(_UTF16_MARK):
        return ENCODING
    # An ASCII file reads the same in both: the plug-in's own code page stays.
    contents = contents.removeprefix(_UTF8_MARK)
    if contents.isascii():
        return ENCODING
    try:
        contents.decode("utf-8")
    except UnicodeDecodeError:
        return ENCODING
    return "utf-8"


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
    Linux UTF-8 for an INI file that is valid UTF-8 and not ASCII alone (a
    UTF-8 mark allowed), which the plug-in passes through as it stands, and
    otherwise Windows-1252 (cp1252), to which the plug-in decodes a UTF-16 LE
    file; on Windows the system's ANSI code page. ``raw=True`` gives the bytes
    themselves. A few bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no character in
    Windows-1252: an output holding one raises ``UnicodeDecodeError``, and
    ``raw=True`` gives it.

    A call that the plug-in refuses raises an exception carrying its Status and
    ErrorCode: ``UnknownFunction``, ``RefusedValue`` or ``CallFailed``. Every
    buffer the plug-in hands out goes back to it before a method returns or
    raises.

    Several threads may call one ``Plugin`` at once, as they may call the
    plug-in. ``close()``, or leaving a ``with`` block, unloads it once the calls
    running in other threads have ended; later calls raise ``PluginClosed``. A
    ``Plugin`` that is never closed stays loaded until the process ends.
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
            while self._calls:
                self._idle.wait()
        if library is not None:
            _unload(library._handle)

    def _enter_call(self) -> None:
        with self._lock:
            if self._library is None:
                raise PluginClosed(f"the plug-in {self._path} is closed")
            self._calls += 1

    def _leave_call(self) -> None:
        with self._lock:
            self._calls -= 1
            if self._library is None and not self._calls:
                self._idle.notify_all()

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
        neither ``str`` nor ``bytes``, ``UnicodeEncodeError`` for a ``str`` that
        is not ASCII, ``ValueError`` for one holding a NUL, ``UnknownFunction``,
        ``RefusedValue`` or ``CallFailed`` for a call the plug-in refuses.
        """
        call = _Call(self, function_id)
        output = call.run(value)
        return output if raw else output.decode(self._encoding)

    @overload
    def format_many(
        self, function_id: Text, values: Iterable[Text], *, raw: Literal[False] = False
    ) -> Iterator[str]: ...

    @overload
    def format_many(
        self, function_id: Text, values: Iterable[Text], *, raw: Literal[True]
    ) -> Iterator[bytes]: ...

    def format_many(
        self, function_id: Text, values: Iterable[Text], *, raw: bool = False
    ) -> Iterator[str] | Iterator[bytes]:
        """Converts each value of ``values`` with the function ``function_id``,
        as ``format`` does, one call per value as the iterator returned is read.

        Nothing is gathered: an iterator of values is read one value at a
        time. The first call refused raises its exception from the iterator,
        which then ends; the identifier is checked on the first value.
        """
        call = _Call(self, function_id)
        # Generators, which refuse to run in two threads at once: the call's
        # output variables serve one value at a time.
        if raw:
            return (call.run(value) for value in values)
        encoding = self._encoding
        return (call.run(value).decode(encoding) for value in values)


class _Call:
    """One function of a plug-in, called on values one after another; holds
    the identifier's bytes and the output and error variables for reuse."""

    __slots__ = ("_plugin", "_function_id", "_function_bytes", "_output", "_error", "_arguments")

    def __init__(self, plugin: Plugin, function_id: Text) -> None:
        self._plugin = plugin
        self._function_id = function_id
        self._function_bytes = _as_bytes(function_id, "function_id")
        self._output = ctypes.c_char_p()
        self._error = ctypes.c_int32()
        self._arguments = (ctypes.byref(self._output), ctypes.byref(self._error))

    def run(self, value: Text) -> bytes:
        """The output bytes of one value; raises the exception of a refusal."""
        data = _as_bytes(value, "value")
        plugin = self._plugin
        output = self._output
        output_argument, error_argument = self._arguments
        plugin._enter_call()
        try:
            status = plugin._function_call(self._function_bytes, data, output_argument, error_argument)
            if status == 0:
                try:
                    text = output.value
                finally:
                    plugin._free_data(output_argument)
                    output.value = None
        finally:
            plugin._leave_call()
        if status != 0 or text is None:
            raise error_for(self._function_id, value, status, self._error.value)
        return text
