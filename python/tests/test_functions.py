"""Each function through the shipped plug-in and its example INI, and every
refusal as its exception with the plug-in's codes."""

from __future__ import annotations

from pathlib import Path

import pytest

from zqwformatting import FormattingError, Plugin, RefusedValue, UnknownFunction

# The table of every function of the plug-in, in the plug-in's order, with a
# converted input, its output beside the example INI and a refused input.
CATALOGUE = Path(__file__).resolve().parents[2] / "tests" / "catalogue" / "functions.tsv"


def read_catalogue() -> list[dict[str, str]]:
    lines = [line for line in CATALOGUE.read_text().splitlines() if line and line[0] != "#"]
    head = lines[0].split("\t")
    return [dict(zip(head, line.split("\t"))) for line in lines[1:]]


FUNCTIONS = read_catalogue()

# The example INI's date label and templates give these outputs.
CONVERTED = [(row["identifier"], row["converted"], row["output"]) for row in FUNCTIONS] + [
    ("API2_FORMAT1", "abc", "'abc'"),
    ("API2_FORMAT1", "", "''"),
    ("API2_FORMAT1", "a'b", "'a'b'"),
    ("API_DATE_from_JJMMAA_UNM", "0C0B0F", "12 / 11 / 2015"),
    ("API_DATE_from_JJMMAA_UNM", "0c0b0f", "12 / 11 / 2015"),
    ("API_DATE_from_JJMMAA_UNM", " C0B0F", "12 / 11 / 2015"),
    ("API_DATE_from_JJMMAA_UNM", "200C0F", "Date invalide"),
    ("API_DATE_from_JJMMAA_UNM", "0C0B64", "Date invalide"),
    ("API_DATE_from_JJMMAA_BCD", "050312", "05 / 03 / 2012"),
    ("API_DATE_from_JJMMAA_BCD", "051312", "Date invalide"),
    ("API_DATE_from_AAMMJJ_BCD", "120305", "05 / 03 / 2012"),
    ("API_DATE_from_AAMMJJ_BCD", "120300", "Date invalide"),
    ("API_DATE_from_AAAAMMJJ_BCD", "20120305", "05 / 03 / 2012"),
    ("API_DATE_from_AAAAMMJJ_BCD", "09990101", "01 / 01 / 0999"),
    ("API_DATE_from_AAJJJJJJ_ASCII", "32303435", "14 / 02 / 2012"),
    ("API_DATE_from_AAJJJJJJ_ASCII", "31333636", "01 / 01 / 2012"),
    ("API_DATE_from_AAJJJJJJ_ASCII", "30303030", "Date invalide"),
    ("API_TEMPS_ECOULE_7OCTETS", "01000A0001E240", "1 y 10 d 34:17:36"),
    ("API_TEMPS_ECOULE_7OCTETS", "ffffffffffffff", "255 y 65535 d 1193046:28:15"),
    ("API_TEMPS_JJHHMMSS_4OCTETS", "0001E240", "1 d 10:17:36"),
    ("API_TEMPS_JJHHMMSS_4OCTETS", "FFFFFFFF", "49710 d 06:28:15"),
    ("API_MIN_SEC_2OCTETS", "0E10", "60:00"),
    ("API_MIN_SEC_2OCTETS", "   F", "00:15"),
    ("API_XX_XX", "FF64", "255.100"),
    ("API_XX_XX", "0102", "01.02"),
    ("API_CD_XXXX", "00000102", "CD 12"),
    ("API_CD_XXXX", "01000000", "CD 1000"),
    ("API_CD_XXXX", "00000000", "CD 0"),
    ("API_CODE_INJECTEUR", "0102030A1F", "123AZ"),
    ("API_CODE_INJECTEUR", "1F", "Z"),
]

REFUSED_LENGTH, UNREADABLE = -3, -4
REFUSED = [
    (row["identifier"], row["refused"], int(row["error"]))
    for row in FUNCTIONS
    if row["refused"] != "-"
] + [
    ("API_DATE_from_JJMMAA_UNM", "0C0B0", REFUSED_LENGTH),
    ("API_DATE_from_JJMMAA_UNM", "1G0B0F", UNREADABLE),
    ("API_DATE_from_JJMMAA_BCD", "0A0312", UNREADABLE),
    ("API_DATE_from_AAMMJJ_BCD", "AB0305", UNREADABLE),
    ("API_DATE_from_AAAAMMJJ_BCD", "120305", REFUSED_LENGTH),
    ("API_DATE_from_AAJJJJJJ_ASCII", "3A303030", UNREADABLE),
    ("API_DATE_from_AAJJJJJJ_ASCII", "3230343", REFUSED_LENGTH),
    ("API_TEMPS_ECOULE_7OCTETS", "01000A0001E24", REFUSED_LENGTH),
    ("API_TEMPS_ECOULE_7OCTETS", "0100 A0001E240", UNREADABLE),
    ("API_TEMPS_JJHHMMSS_4OCTETS", "01E240  ", UNREADABLE),
    ("API_MIN_SEC_2OCTETS", "03C", REFUSED_LENGTH),
    ("API_MIN_SEC_2OCTETS", "F   ", UNREADABLE),
    ("API_XX_XX", "", REFUSED_LENGTH),
    ("API_XX_XX", "0x01", UNREADABLE),
    ("API_CD_XXXX", "0102030G", UNREADABLE),
    ("API_CODE_INJECTEUR", "012", REFUSED_LENGTH),
    ("API_CODE_INJECTEUR", "", REFUSED_LENGTH),
    ("API_CODE_INJECTEUR", "0a", UNREADABLE),
    ("API_CODE_INJECTEUR", "20", UNREADABLE),
]

MEANING_WORDS = {REFUSED_LENGTH: "length", UNREADABLE: "cannot be read"}


def test_functions_are_listed_in_the_plugins_order(plugin: Plugin) -> None:
    assert plugin.functions() == [row["identifier"] for row in FUNCTIONS], f"against {CATALOGUE}"


@pytest.mark.parametrize(("function_id", "value", "expected"), CONVERTED)
def test_converts(plugin: Plugin, function_id: str, value: str, expected: str) -> None:
    assert plugin.format(function_id, value) == expected
    # bytes in and raw bytes out give the same call.
    assert plugin.format(function_id.encode(), value.encode(), raw=True) == expected.encode()


def test_every_function_has_cases(plugin: Plugin) -> None:
    listed = {function_id for function_id, _, _ in CONVERTED}
    refused = {function_id for function_id, _, _ in REFUSED}
    assert listed == set(plugin.functions())
    assert refused == listed - {"API2_FORMAT1"}


@pytest.mark.parametrize(("function_id", "value", "error_code"), REFUSED)
def test_refusal_raises_refused_value_with_its_codes(
    plugin: Plugin, function_id: str, value: str, error_code: int
) -> None:
    with pytest.raises(RefusedValue) as raised:
        plugin.format(function_id, value)
    refusal = raised.value
    assert (refusal.status, refusal.error_code) == (2, error_code)
    assert MEANING_WORDS[error_code] in refusal.meaning
    assert (refusal.function_id, refusal.value) == (function_id, value)
    assert isinstance(refusal, ValueError)
    assert f"ErrorCode {error_code}" in str(refusal) and repr(value) in str(refusal)


@pytest.mark.parametrize("function_id", ["api2_format1", "API2_FORMAT1 ", " API2_FORMAT1", "", "API"])
def test_identifier_not_registered_raises_unknown_function(plugin: Plugin, function_id: str) -> None:
    with pytest.raises(UnknownFunction) as raised:
        plugin.format(function_id, "abc")
    assert (raised.value.status, raised.value.error_code) == (1, 67)
    assert "not registered" in raised.value.meaning
    assert isinstance(raised.value, (LookupError, FormattingError))


@pytest.mark.parametrize("value", [None, 12, 0x0A0B, bytearray(b"0A0B"), ["0A0B"]])
def test_value_neither_str_nor_bytes_is_a_type_error(plugin: Plugin, value: object) -> None:
    with pytest.raises(TypeError, match="value must be str or bytes"):
        plugin.format("API_XX_XX", value)  # type: ignore[call-overload]


def test_identifier_neither_str_nor_bytes_is_a_type_error(plugin: Plugin) -> None:
    with pytest.raises(TypeError, match="function_id must be str or bytes"):
        plugin.format(None, "0A0B")  # type: ignore[call-overload]
    with pytest.raises(TypeError, match="function_id must be str or bytes"):
        plugin.format_many(1, ["0A0B"])  # type: ignore[call-overload]


def test_str_input_must_be_ascii_and_bytes_pass_as_they_are(plugin: Plugin) -> None:
    with pytest.raises(TypeError, match="ASCII"):
        plugin.format("API2_FORMAT1", "é")
    assert plugin.format("API2_FORMAT1", b"\xe9t\xe9") == "'été'"
    assert plugin.format("API2_FORMAT1", b"\xe9", raw=True) == b"'\xe9'"


@pytest.mark.parametrize(("function_id", "value"), [("API2_FORMAT1", "a\0b"), ("API2_FORMAT1\0", "ab")])
def test_nul_inside_a_text_is_refused_rather_than_cut(
    plugin: Plugin, function_id: str, value: str
) -> None:
    with pytest.raises(ValueError, match="NUL"):
        plugin.format(function_id, value)


def test_undecodable_output_raises_and_raw_gives_it(plugin: Plugin) -> None:
    # 0x81 has no character in Windows-1252.
    with pytest.raises(UnicodeDecodeError):
        plugin.format("API2_FORMAT1", b"\x81")
    assert plugin.format("API2_FORMAT1", b"\x81", raw=True) == b"'\x81'"
