"""What a plug-in file is and what it reads: the facts behind ``Plugin.explain()``.

A library file's processor, format and version are read from its headers,
without loading it, so that a file built for another processor is refused
with both named. The INI file's facts follow the rules the manual states; the
value in use comes from the plug-in itself, by a call whose output shows it.
"""

from __future__ import annotations

import os
import platform
import struct
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

#: The plug-in's default for every value it reads.
DEFAULT = b"Undefined label"

#: How much of the INI file the Linux plug-in reads at most.
INI_READ_LIMIT = 64 * 1024 * 1024

_ELF_MACHINES = {3: "i386", 40: "arm", 62: "x86-64", 183: "aarch64"}
_PE_MACHINES = {0x14C: "i386", 0x1C4: "arm", 0x8664: "x86-64", 0xAA64: "aarch64"}

#: The values the plug-in reads, each with a call whose output shows the one
#: in use: an out-of-range day gives the date error label itself, zero
#: durations fill each template with zeros.
CONFIGURED_VALUES = (
    ("CONFIGURATION", "Date.ErrorLabel", "API_DATE_from_JJMMAA_BCD", "320112"),
    ("API_TEMPS_ECOULE_7OCTETS", "Label", "API_TEMPS_ECOULE_7OCTETS", "00000000000000"),
    ("API_TEMPS_JJHHMMSS_4OCTETS", "Label", "API_TEMPS_JJHHMMSS_4OCTETS", "00000000"),
    ("API_MIN_SEC_2OCTETS", "Label", "API_MIN_SEC_2OCTETS", "0000"),
)


@dataclass(frozen=True)
class LibraryIdentity:
    """What a library file's headers say: ``processor`` and ``format`` are
    ``None`` for a file that is neither ELF nor PE; ``version`` is ``None``
    where the file carries none."""

    processor: str | None
    format: str | None
    version: str | None


@dataclass(frozen=True)
class ExplainedValue:
    """One configured value: its section and key, the call that shows it and
    the output (bytes) the plug-in gave, whether that is the default, and why."""

    section: str
    key: str
    call: tuple[str, str]
    output: bytes | None
    uses_default: bool
    why: str


@dataclass(frozen=True)
class Explanation:
    """What ``Plugin.explain()`` finds; ``ini_path`` is ``None`` when the
    plug-in reads no INI file (``no_ini_because`` says why)."""

    plugin: Path
    identity: LibraryIdentity
    ini_path: Path | None
    no_ini_because: str
    exists: bool
    readable: bool
    size: int
    encoding: str | None
    values: tuple[ExplainedValue, ...]
    warnings: tuple[str, ...]


def _elf_identity(data: bytes) -> LibraryIdentity:
    is64 = data[4] == 2
    order = ">" if data[5] == 2 else "<"
    (machine,) = struct.unpack_from(order + "H", data, 0x12)
    (flags,) = struct.unpack_from(order + "I", data, 0x30 if is64 else 0x24)
    processor = _ELF_MACHINES.get(machine, f"machine {machine}")
    if processor == "arm" and flags & 0x400:
        processor = "armhf"  # the hard-float calling convention
    binary_format = "ELF 64-bit" if is64 else "ELF 32-bit"
    return LibraryIdentity(processor, binary_format, _elf_version(data, is64, order))


def _elf_version(data: bytes, is64: bool, order: str) -> str | None:
    """The descriptor of the note of owner "ZQW" in the SHT_NOTE sections."""
    word = "Q" if is64 else "I"
    try:
        (at,) = struct.unpack_from(order + word, data, 0x28 if is64 else 0x20)
        size, count = struct.unpack_from(order + "HH", data, 0x3A if is64 else 0x2E)
        for index in range(count):
            entry = at + index * size
            if struct.unpack_from(order + "I", data, entry + 4)[0] != 7:  # SHT_NOTE
                continue
            offset, length = struct.unpack_from(order + word * 2, data, entry + (0x18 if is64 else 0x10))
            end = offset + length
            while offset + 12 <= end:
                name_size, descriptor_size, _ = struct.unpack_from(order + "III", data, offset)
                descriptor = offset + 12 + (name_size + 3) // 4 * 4
                if data[offset + 12 : offset + 12 + name_size] == b"ZQW\0":
                    return data[descriptor : descriptor + descriptor_size].split(b"\0")[0].decode("ascii")
                offset = descriptor + (descriptor_size + 3) // 4 * 4
    except (struct.error, UnicodeDecodeError):
        pass
    return None


def _pe_identity(data: bytes) -> LibraryIdentity:
    try:
        (header,) = struct.unpack_from("<I", data, 0x3C)
        if data[header : header + 4] != b"PE\0\0":
            return LibraryIdentity(None, None, None)
        (machine,) = struct.unpack_from("<H", data, header + 4)
        (magic,) = struct.unpack_from("<H", data, header + 24)
    except struct.error:
        return LibraryIdentity(None, None, None)
    # The fixed part of the version resource, found by its signature.
    version = None
    fixed = data.find(b"\xbd\x04\xef\xfe")
    if fixed >= 0 and fixed + 16 <= len(data):
        high, low = struct.unpack_from("<II", data, fixed + 8)
        version = f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
    processor = _PE_MACHINES.get(machine, f"machine {machine}")
    return LibraryIdentity(processor, "PE32+" if magic == 0x20B else "PE32", version)


def identify_library(path: Path) -> LibraryIdentity:
    """The identity of the library file at ``path``; raises ``OSError`` if it cannot be read."""
    data = path.read_bytes()
    if len(data) >= 0x40 and data.startswith(b"\x7fELF"):
        return _elf_identity(data)
    if len(data) >= 0x40 and data.startswith(b"MZ"):
        return _pe_identity(data)
    return LibraryIdentity(None, None, None)


def this_python() -> tuple[str, str]:
    """The processor and the format of the running interpreter."""
    machine = platform.machine().lower()
    names = {"amd64": "x86-64", "x86_64": "x86-64", "arm64": "aarch64", "aarch64": "aarch64"}
    processor = names.get(machine, machine)
    is64 = sys.maxsize > 2**32
    if processor.startswith("arm") and not is64:
        processor = "armhf" if _hard_float() else "arm"
    elif processor in ("i386", "i686", "x86") or (processor == "x86-64" and not is64):
        processor = "i386"
    if os.name == "nt":
        return processor, "PE32+" if is64 else "PE32"
    return processor, "ELF 64-bit" if is64 else "ELF 32-bit"


def _hard_float() -> bool:
    """Whether the interpreter uses the hard-float calling convention (armhf)."""
    try:
        with open(sys.executable, "rb") as file:
            header = file.read(0x40)
        return _elf_identity(header).processor == "armhf"
    except (OSError, IndexError, struct.error):
        return False


def mismatch_reason(path: Path) -> str:
    """Why the file at ``path`` cannot be loaded by this Python, naming both
    sides, or an empty text if nothing in its headers says so."""
    try:
        identity = identify_library(path)
    except OSError:
        return ""
    if identity.processor is None:
        return "not a library (neither an ELF nor a PE file)"
    processor, binary_format = this_python()
    if (identity.processor, identity.format) == (processor, binary_format):
        return ""
    return f"built for {identity.processor} ({identity.format}); this Python is {processor} ({binary_format})"


def locate_ini(module: str, windows: bool) -> tuple[str | None, str]:
    """The INI path of a module at ``module`` and, when it has none, why."""
    if windows and module.startswith("\\\\"):
        return None, "the plug-in lies on a network path, from which the DLL reads no INI file"
    if (module.find("\\") != 2) if windows else not module.startswith("/"):
        return None, "the plug-in's path has no drive or root, so it names no folder"
    separator = "\\" if windows else "/"
    folder, _, name = module.rpartition(separator)
    stem, period, _ = name.rpartition(".")
    if not period:
        return None, "the plug-in's file name has no period, so it names no INI file"
    return f"{folder}{separator}{stem}.ini", ""


def ini_encoding(data: bytes) -> str:
    """How Windows reads the file's encoding from its first bytes."""
    if data.startswith(b"\xff\xfe"):
        return "UTF-16 LE (mark FF FE): Unicode, each value converted to Windows-1252"
    if data.startswith(b"\xef\xbb\xbf"):
        return "ANSI (Windows-1252): a UTF-8 mark is no mark to Windows, but three bytes of line 1"
    if data.startswith(b"\xfe\xff"):
        return "ANSI (Windows-1252): FE FF (UTF-16 BE) is no mark to Windows"
    return "ANSI (Windows-1252), no byte-order mark"


def _header_after_utf8_mark(data: bytes) -> str | None:
    if not data.startswith(b"\xef\xbb\xbf"):
        return None
    line = data[3:].split(b"\n")[0].split(b"\r")[0].lstrip(b" \t")
    close = line.rfind(b"]")
    if not line.startswith(b"[") or close < 0:
        return None
    return line[1:close].strip(b" \t").decode("latin-1")


def explain(call: Callable[[str, str], bytes], path: Path) -> Explanation:
    """The facts about the plug-in loaded from ``path``, whose output bytes
    for a function and an input ``call`` gives, and about its INI file."""
    identity = identify_library(path)
    ini, no_ini_because = locate_ini(str(path), os.name == "nt")
    warnings: list[str] = []
    exists = readable = False
    size = 0
    encoding = None
    data = b""
    if ini is None:
        warnings.append(f"{no_ini_because}: copy the plug-in to a local folder")
    else:
        exists = os.path.exists(ini)
        if not exists and os.name != "nt":
            wanted = os.path.basename(ini).lower()
            for other in os.listdir(os.path.dirname(ini)):
                if other.lower() == wanted:
                    warnings.append(
                        f"there is no {os.path.basename(ini)}, but there is {other}: Linux file names are "
                        f"case-sensitive (Windows' are not); rename it to {os.path.basename(ini)}"
                    )
        if exists:
            size = os.path.getsize(ini)
            try:
                with open(ini, "rb") as file:
                    data = file.read(INI_READ_LIMIT + 1)
                readable = True
            except OSError:
                warnings.append(
                    "the INI file cannot be read (a folder, or no read permission): make it a file "
                    "that the plug-in's user may read"
                )
    if readable:
        encoding = ini_encoding(data)
        if _header_after_utf8_mark(data) is not None:
            warnings.append(
                "the file begins with a UTF-8 mark and a section header on line 1: Windows reads no header "
                'there; save the file as ANSI or as UTF-16 LE ("Unicode"), or leave line 1 empty'
            )
        if data.startswith(b"\xfe\xff"):
            warnings.append(
                "the file is UTF-16 BE, which Windows does not read as Unicode: save it as UTF-16 LE "
                '("Unicode") or as ANSI'
            )
        if len(data) > INI_READ_LIMIT:
            warnings.append(
                "the file is larger than 64 MiB: the Linux plug-in reads only its first 64 MiB (the DLL "
                "reads it all); keep the values near its start, or make the file smaller"
            )
    values = []
    for section, key, function_id, value in CONFIGURED_VALUES:
        try:
            output: bytes | None = call(function_id, value)
        except Exception:  # a refused call is a fact of the report, not a failure of it
            output = None
        uses_default = output == DEFAULT
        if not uses_default:
            why = "the INI file"
            if output is not None and b";" in output:
                warnings.append(
                    f"the value of [{section}] {key} holds a ';': a comment begins only at the start of a line, "
                    "so all after it is part of the value; move the note to a line of its own"
                )
        elif ini is None:
            why = f"the default: {no_ini_because}"
        elif not exists:
            why = "the default: there is no INI file"
        elif not readable:
            why = "the default: the INI file cannot be read"
        elif (_header_after_utf8_mark(data) or "").lower() == section.lower():
            why = (
                f"the default: the header [{section}] on line 1 follows a UTF-8 mark, "
                "which Windows reads as part of the line"
            )
        else:
            why = f"the default: the file has no key {key} in a section [{section}]"
        values.append(ExplainedValue(section, key, (function_id, value), output, uses_default, why))
    return Explanation(
        path,
        identity,
        None if ini is None else Path(ini),
        no_ini_because,
        exists,
        readable,
        size,
        encoding,
        tuple(values),
        tuple(warnings),
    )
