"""Loading and closing a plug-in, one named by path with its own INI file,
and the release of every buffer the plug-in hands out."""

from __future__ import annotations

import pickle
import re
from collections.abc import Callable
from pathlib import Path

import pytest

import zqwformatting
from zqwformatting import _plugin
from zqwformatting import CallFailed, FormattingError, Plugin, PluginClosed, RefusedValue

REPOSITORY = Path(__file__).resolve().parents[2]

OWN_INI = (
    b"[CONFIGURATION]\r\n"
    b"Date.ErrorLabel=\xc9ch\xe9ance inconnue\r\n"  # Windows-1252, as the INI reader hands it out
    b"[API_TEMPS_ECOULE_7OCTETS]\r\n"
    b"Label=$DAYS$ jours, $YEARS$ ans\r\n"
    b"[api_temps_jjhhmmss_4octets]\r\n"
    b"  label = ' $HOURS$h$MINUTES$ '\r\n"
    b"[API_MIN_SEC_2OCTETS]\r\n"
    b"Label=\x81$SECONDS$\r\n"
)


def test_package_is_the_installed_wheel() -> None:
    # The tests run against the installed wheel, not against the sources.
    assert not Path(zqwformatting.__file__).is_relative_to(REPOSITORY / "python")
    shipped = Path(zqwformatting.__file__).parent
    assert (shipped / zqwformatting.LIBRARY_FILE).is_file()
    assert (shipped / "ZQWFormattingAPI.ini").is_file()
    assert (shipped / "py.typed").is_file()


def test_version_is_the_projects() -> None:
    project = (REPOSITORY / "CMakeLists.txt").read_text()
    declared = re.search(r"project\(\s*ZQWFormattingAPI\s+VERSION\s+([0-9.]+)", project)
    assert declared is not None
    assert zqwformatting.__version__ == declared.group(1)


def test_plugin_named_by_path_reads_its_own_ini(staged_plugin: Callable[[bytes], Path]) -> None:
    path = staged_plugin(OWN_INI)
    with Plugin(path) as own, Plugin() as shipped:
        assert own.path == path
        assert own.format("API_DATE_from_JJMMAA_BCD", "320312") == "Échéance inconnue"
        assert own.format("API_DATE_from_JJMMAA_BCD", "320312", raw=True) == b"\xc9ch\xe9ance inconnue"
        assert own.format("API_TEMPS_ECOULE_7OCTETS", "01000A0001E240") == "10 jours, 1 ans"
        assert own.format("API_TEMPS_JJHHMMSS_4OCTETS", "0001E240") == " 10h17 "
        # The shipped copy, loaded at the same time, keeps the example INI's values.
        assert shipped.format("API_DATE_from_JJMMAA_BCD", "320312") == "Date invalide"
        assert shipped.format("API_TEMPS_JJHHMMSS_4OCTETS", "0001E240") == "1 d 10:17:36"


def test_label_without_windows_1252_character_needs_raw(staged_plugin: Callable[[bytes], Path]) -> None:
    with Plugin(staged_plugin(OWN_INI)) as own:
        with pytest.raises(UnicodeDecodeError):
            own.format("API_MIN_SEC_2OCTETS", "003D")
        assert own.format("API_MIN_SEC_2OCTETS", "003D", raw=True) == b"\x8101"


def test_plugin_beside_no_ini_gives_the_default_labels(tmp_path: Path, staged_plugin: Callable[[bytes], Path]) -> None:
    path = staged_plugin(b"")
    path.with_suffix(".ini").unlink()
    with Plugin(path) as bare:
        assert bare.format("API_XX_XX", "FF64") == "255.100"
        assert bare.format("API_MIN_SEC_2OCTETS", "0E10") == "Undefined label"


def test_relative_path_is_taken_from_the_current_folder(
    staged_plugin: Callable[[bytes], Path], monkeypatch: pytest.MonkeyPatch
) -> None:
    path = staged_plugin(OWN_INI)
    monkeypatch.chdir(path.parent)
    with Plugin(path.name) as own:
        assert own.format("API_TEMPS_ECOULE_7OCTETS", "01000A0001E240") == "10 jours, 1 ans"


def test_missing_file_and_library_that_is_no_plugin(tmp_path: Path, not_a_plugin_path: Path) -> None:
    with pytest.raises(FileNotFoundError, match="no plug-in file"):
        Plugin(tmp_path / "ZQWFormattingAPI.so")
    with pytest.raises(OSError, match="not a ZQWFormattingAPI plug-in.*FreeData"):
        Plugin(not_a_plugin_path)
    (tmp_path / "garbage.so").write_bytes(b"not a library")
    with pytest.raises(OSError):
        Plugin(tmp_path / "garbage.so")


def test_close_twice_and_calls_after_close() -> None:
    plugin = Plugin()
    outputs = plugin.format_many("API_XX_XX", iter(["0A0B", "FF64"]))
    assert next(outputs) == "10.11"
    plugin.close()
    plugin.close()
    assert plugin.closed
    assert "closed" in repr(plugin)
    with pytest.raises(PluginClosed, match="closed"):
        plugin.format("API_XX_XX", "0A0B")
    with pytest.raises(PluginClosed):
        plugin.functions()
    with pytest.raises(PluginClosed):
        next(outputs)
    with pytest.raises(PluginClosed):
        list(plugin.format_many("API_XX_XX", ["0A0B"]))


def test_context_manager_closes_on_an_exception() -> None:
    with pytest.raises(RefusedValue):
        with Plugin() as plugin:
            assert not plugin.closed
            plugin.format("API_XX_XX", "0A0")
    assert plugin.closed


def test_outputs_are_released_when_decoding_fails(fake: tuple[Plugin, Callable[[], int]]) -> None:
    plugin, outstanding = fake
    for _ in range(3):
        with pytest.raises(UnicodeDecodeError):
            plugin.format("UNDECODABLE", "")
    with pytest.raises(UnicodeDecodeError):
        list(plugin.format_many("UNDECODABLE", ["a", "b"]))
    assert plugin.format("UNDECODABLE", "", raw=True) == b"\x81"
    assert outstanding() == 0


def test_identifier_list_is_released_when_decoding_fails(fake: tuple[Plugin, Callable[[], int]]) -> None:
    plugin, outstanding = fake
    with pytest.raises(UnicodeDecodeError):
        plugin.functions()
    assert outstanding() == 0


def test_codes_outside_a_refusal(fake: tuple[Plugin, Callable[[], int]]) -> None:
    plugin, outstanding = fake
    with pytest.raises(CallFailed) as failed:
        plugin.format("FAILS", "0A0B")
    assert (failed.value.status, failed.value.error_code) == (2, -1)
    assert "try again" in failed.value.meaning
    with pytest.raises(FormattingError) as unlisted:
        plugin.format("UNLISTED", "0A0B")
    assert type(unlisted.value) is FormattingError
    assert (unlisted.value.status, unlisted.value.error_code) == (2, -9)
    # A success that hands out no text is no output.
    with pytest.raises(FormattingError):
        plugin.format("NO_TEXT", "0A0B")
    assert outstanding() == 0


LABEL_LINES = "[CONFIGURATION]\nDate.ErrorLabel=Échéance\n"


@pytest.mark.parametrize(
    ("ini", "encoding", "label"),
    [
        # Without the UTF-16 LE mark the plug-in hands the file's bytes out as they stand.
        ("[CONFIGURATION]\nDate.ErrorLabel=Échéance ∅\n".encode("utf-8"), "utf-8", "Échéance ∅"),
        # A UTF-8 mark is bytes of line 1, as on Windows: the bytes still pass.
        (b"\xef\xbb\xbf\n" + LABEL_LINES.encode("utf-8"), "utf-8", "Échéance"),
        (LABEL_LINES.encode("cp1252"), "cp1252", "Échéance"),
        # The UTF-16 LE mark makes the plug-in decode the file to Windows-1252.
        (("\ufeff" + LABEL_LINES).encode("utf-16-le"), "cp1252", "Échéance"),
    ],
)
def test_outputs_decoded_as_the_ini_gives_them(
    staged_plugin: Callable[[bytes], Path], ini: bytes, encoding: str, label: str
) -> None:
    with Plugin(staged_plugin(ini)) as own:
        assert own.encoding == encoding
        assert own.format("API_DATE_from_JJMMAA_BCD", "320312") == label
        outputs = own.format_many("API_DATE_from_JJMMAA_BCD", ["320312", "050312", b"320312"])
        assert list(outputs) == [label, "05 / 03 / 2012", label]
        assert own.format_column("API_DATE_from_JJMMAA_BCD", ["320312"]) == [label]


LOOK = _plugin._INI_LOOK_LIMIT


@pytest.mark.parametrize(
    ("head", "encoding"),
    [
        (None, "cp1252"),
        (b"", "cp1252"),
        (b"[A]\nK=plain\n", "cp1252"),
        ("K=é".encode("utf-8"), "utf-8"),
        ("K=é".encode("cp1252"), "cp1252"),
        (b"\xff\xfe" + "K=é".encode("utf-16-le"), "cp1252"),
        # Marks that are no marks: the bytes behind them pass as they stand.
        (b"\xef\xbb\xbf" + "K=é".encode("utf-8"), "utf-8"),
        (b"\xef\xbb\xbf[A]\n", "cp1252"),
        (b"\xfe\xff" + "K=é".encode("utf-16-be"), "cp1252"),
        # A sequence cut by the look limit is no invalid byte; one cut at the
        # file's end is.
        (b"a" * (LOOK - 1) + b"\xc3", "utf-8"),
        (b"a" * (LOOK - 2) + b"\xc3", "cp1252"),
    ],
)
def test_encoding_of_the_first_bytes_of_an_ini(head: bytes | None, encoding: str) -> None:
    assert _plugin.encoding_of_ini(head) == encoding


def test_named_encoding_overrides_the_ini(staged_plugin: Callable[[bytes], Path]) -> None:
    with Plugin(staged_plugin(LABEL_LINES.encode("utf-8")), encoding="latin-1") as own:
        assert own.format("API_DATE_from_JJMMAA_BCD", "320312") == "Ã\x89chÃ©ance"


def test_refusal_pickles_whole(plugin: Plugin) -> None:
    with pytest.raises(RefusedValue) as raised:
        plugin.format_column("API_XX_XX", ["FF64", "0A0"])
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is RefusedValue and str(copy) == str(raised.value)
    assert (copy.value, copy.position, copy.index, copy.error_code) == ("0A0", 1, 1, -3)
