"""What a plug-in file is and what it reads: Plugin.explain(), the library's
own version, and a file built for another processor or no library at all."""

from __future__ import annotations

import re
import shutil
import struct
from collections.abc import Callable
from pathlib import Path

import pytest

import zqwformatting
from zqwformatting import Plugin

REPOSITORY = Path(__file__).resolve().parents[2]
PACKAGE_DIR = Path(zqwformatting.__file__).parent
DEFAULT = b"Undefined label"
ANSI_INI = (
    b"[CONFIGURATION]\r\nDate.ErrorLabel=Date invalide\r\n"
    b"[API_MIN_SEC_2OCTETS]\r\nLabel=$MINUTES$:$SECONDS$ ; mm:ss\r\n"
)


def _stage(folder: Path, put: Callable[[Path], object]) -> Path:
    library = folder / zqwformatting.LIBRARY_FILE
    shutil.copyfile(PACKAGE_DIR / zqwformatting.LIBRARY_FILE, library)
    put(folder)
    return library


def _ini(data: bytes) -> Callable[[Path], object]:
    return lambda folder: (folder / "ZQWFormattingAPI.ini").write_bytes(data)


# Each folder: what is put beside the plug-in, whether the INI file exists and
# can be read, the start of its encoding's description, the date error label
# in use, a part of its source, and a part of each warning.
Folder = tuple[Callable[[Path], object], bool, bool, "str | None", bytes, str, list[str]]
FOLDERS: dict[str, Folder] = {
    "no INI file": (lambda folder: None, False, False, None, DEFAULT, "there is no INI file", []),
    "a folder in its place": (
        lambda folder: (folder / "ZQWFormattingAPI.ini").mkdir(),
        True,
        False,
        None,
        DEFAULT,
        "cannot be read",
        ["cannot be read"],
    ),
    "a name in another case": (
        lambda folder: (folder / "zqwformattingapi.ini").write_bytes(ANSI_INI),
        False,
        False,
        None,
        DEFAULT,
        "there is no INI file",
        ["case-sensitive"],
    ),
    "a UTF-8 mark before a header on line 1": (
        _ini(b"\xef\xbb\xbf[CONFIGURATION]\r\nDate.ErrorLabel=Date invalide\r\n"),
        True,
        True,
        "ANSI (Windows-1252): a UTF-8 mark",
        DEFAULT,
        "follows a UTF-8 mark",
        ["header on line 1"],
    ),
    "UTF-16 LE": (
        _ini(b"\xff\xfe" + "[CONFIGURATION]\r\nDate.ErrorLabel=Date \xe9\r\n".encode("utf-16-le")),
        True,
        True,
        "UTF-16 LE",
        b"Date \xe9",
        "the INI file",
        [],
    ),
    "UTF-16 BE": (
        _ini(b"\xfe\xff" + "[CONFIGURATION]\r\nDate.ErrorLabel=Date invalide\r\n".encode("utf-16-be")),
        True,
        True,
        "ANSI (Windows-1252): FE FF",
        DEFAULT,
        "no key Date.ErrorLabel",
        ["UTF-16 BE"],
    ),
    "a ';' in a value": (
        _ini(ANSI_INI),
        True,
        True,
        "ANSI (Windows-1252), no byte-order mark",
        b"Date invalide",
        "the INI file",
        ["[API_MIN_SEC_2OCTETS] Label holds a ';'"],
    ),
}


@pytest.mark.parametrize("name", FOLDERS)
def test_explain_says_what_the_plugin_reads_and_what_to_fix(tmp_path: Path, name: str) -> None:
    put, exists, readable, encoding, date, why, warnings = FOLDERS[name]
    library = _stage(tmp_path, put)
    with Plugin(library) as plugin:
        facts = plugin.explain()
    assert facts.plugin == library
    assert facts.identity.version == zqwformatting.__version__
    assert facts.ini_path == tmp_path / "ZQWFormattingAPI.ini"
    assert (facts.exists, facts.readable) == (exists, readable)
    if encoding is None:
        assert facts.encoding is None
    else:
        assert facts.encoding is not None and facts.encoding.startswith(encoding)
    label = facts.values[0]
    assert (label.section, label.key, label.output) == ("CONFIGURATION", "Date.ErrorLabel", date)
    assert label.uses_default == (date == DEFAULT)
    assert why in label.why
    # A template no folder sets keeps the default, which the plug-in writes as it is.
    assert facts.values[2].output == DEFAULT and facts.values[2].uses_default
    assert len(facts.warnings) == len(warnings), facts.warnings
    for warning, part in zip(facts.warnings, warnings):
        assert part in warning


def test_the_ini_file_lies_beside_the_module_named_as_it_is() -> None:
    locate = zqwformatting._explain.locate_ini
    assert locate("C:\\Tools\\ZQWFormattingAPI.dll", True) == ("C:\\Tools\\ZQWFormattingAPI.ini", "")
    assert locate("/opt/zqw/my.plugin.so", False) == ("/opt/zqw/my.plugin.ini", "")
    for module, windows, because in [
        ("\\\\server\\share\\ZQWFormattingAPI.dll", True, "network path"),
        ("D:\\a\\b.c\\mod", True, "no period"),
        ("ZQWFormattingAPI.dll", True, "no drive"),
        ("/opt/a.b/mod", False, "no period"),
    ]:
        path, why = locate(module, windows)
        assert path is None and because in why, module


def test_a_utf8_mark_on_a_line_of_its_own_leaves_utf8_values(tmp_path: Path) -> None:
    library = _stage(tmp_path, _ini(b"\xef\xbb\xbf\r\n[CONFIGURATION]\r\nDate.ErrorLabel=d\xc3\xa9j\xc3\xa0\r\n"))
    with Plugin(library) as plugin:
        assert plugin.encoding == "utf-8"
        assert plugin.format("API_DATE_from_JJMMAA_BCD", "320112") == "déjà"


def test_library_version_is_read_from_the_file() -> None:
    project = (REPOSITORY / "CMakeLists.txt").read_text()
    declared = re.search(r"project\(\s*ZQWFormattingAPI\s+VERSION\s+([0-9.]+)", project)
    assert declared is not None
    with Plugin() as plugin:
        assert plugin.library_version == declared.group(1)


def test_a_library_without_a_version_note_has_none(fake_plugin_path: Path) -> None:
    with Plugin(fake_plugin_path) as fake:
        assert fake.library_version is None


def _elf_header(is64: bool, machine: int, flags: int = 0) -> bytes:
    header = bytearray(0x40)
    header[:7] = b"\x7fELF" + bytes([2 if is64 else 1, 1, 1])
    struct.pack_into("<HH", header, 0x10, 3, machine)
    struct.pack_into("<I", header, 0x30 if is64 else 0x24, flags)
    return bytes(header)


def _pe_header(machine: int) -> bytes:
    header = bytearray(0x100)
    header[:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x80)
    header[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HH", header, 0x84, machine, 0)
    struct.pack_into("<H", header, 0x80 + 24, 0x10B)
    return bytes(header)


@pytest.mark.parametrize(
    ("contents", "reason"),
    [
        (_elf_header(True, 183), r"built for aarch64 \(ELF 64-bit\); this Python is "),
        (_elf_header(False, 40, 0x05000400), r"built for armhf \(ELF 32-bit\); this Python is "),
        (_pe_header(0x14C), r"built for i386 \(PE32\); this Python is "),
        (b"plain text, long enough for any header a loader reads first" * 2, r"not a library"),
    ],
)
def test_a_file_of_another_kind_is_refused_naming_both(tmp_path: Path, contents: bytes, reason: str) -> None:
    library = tmp_path / zqwformatting.LIBRARY_FILE
    library.write_bytes(contents)
    with pytest.raises(OSError, match=f"^cannot load {re.escape(str(library))}: {reason}"):
        Plugin(library)
