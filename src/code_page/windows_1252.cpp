/*
 * Converts single characters between Windows-1252 bytes and UTF-16 code units, one table serving
 * both directions. Bytes outside 0x80 to 0x9F equal their code unit; the others are read from
 * kRemappedUnits by index, and the way back searches the same array for the position. Towards
 * Windows-1252 there are three stages: the exact byte, then a best fit that loses detail, then
 * '?'. Every byte turned into a unit therefore comes back as the same byte, while a unit that went
 * through the later stages does not. The functions keep no state, and the tables are constants.
 */
#include "windows_1252.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>

namespace zqw {
namespace {

// The characters of bytes 0x80 to 0x9F, the only bytes whose character is not
// the code unit of the same number.
constexpr std::array<char16_t, 32> kRemappedUnits = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// This and kFirstLatin1 bound the half-open range of remapped bytes. Their distance, 0xA0 - 0x80 =
// 32, must stay the size of kRemappedUnits, since both directions turn an offset in this range
// into an index or back.
constexpr unsigned char kFirstRemapped = 0x80;
constexpr unsigned char kFirstLatin1 = 0xA0;

// One row of the best-fit table: `unit` is the key of the binary search and `byte` the answer. The
// answer is a Windows-1252 byte and not always ASCII, as with U+0110, which gives 0xD0.
struct BestFit {
  char16_t unit;
  char byte;
};

// Windows' best fit for code page 1252: every code unit outside the code page
// that WideCharToMultiByte(1252, 0, ...) does not turn into '?', read off the
// function one unit at a time, except the fullwidth forms of ASCII, which
// follow one rule (kFullwidthFirst below).
constexpr BestFit kBestFit[] = {
    {0x0100, 'A'},    {0x0101, 'a'},    {0x0102, 'A'},    {0x0103, 'a'},    {0x0104, 'A'},
    {0x0105, 'a'},    {0x0106, 'C'},    {0x0107, 'c'},    {0x0108, 'C'},    {0x0109, 'c'},
    {0x010A, 'C'},    {0x010B, 'c'},    {0x010C, 'C'},    {0x010D, 'c'},    {0x010E, 'D'},
    {0x010F, 'd'},    {0x0110, '\xD0'}, {0x0111, 'd'},    {0x0112, 'E'},    {0x0113, 'e'},
    {0x0114, 'E'},    {0x0115, 'e'},    {0x0116, 'E'},    {0x0117, 'e'},    {0x0118, 'E'},
    {0x0119, 'e'},    {0x011A, 'E'},    {0x011B, 'e'},    {0x011C, 'G'},    {0x011D, 'g'},
    {0x011E, 'G'},    {0x011F, 'g'},    {0x0120, 'G'},    {0x0121, 'g'},    {0x0122, 'G'},
    {0x0123, 'g'},    {0x0124, 'H'},    {0x0125, 'h'},    {0x0126, 'H'},    {0x0127, 'h'},
    {0x0128, 'I'},    {0x0129, 'i'},    {0x012A, 'I'},    {0x012B, 'i'},    {0x012C, 'I'},
    {0x012D, 'i'},    {0x012E, 'I'},    {0x012F, 'i'},    {0x0130, 'I'},    {0x0131, 'i'},
    {0x0134, 'J'},    {0x0135, 'j'},    {0x0136, 'K'},    {0x0137, 'k'},    {0x0139, 'L'},
    {0x013A, 'l'},    {0x013B, 'L'},    {0x013C, 'l'},    {0x013D, 'L'},    {0x013E, 'l'},
    {0x0141, 'L'},    {0x0142, 'l'},    {0x0143, 'N'},    {0x0144, 'n'},    {0x0145, 'N'},
    {0x0146, 'n'},    {0x0147, 'N'},    {0x0148, 'n'},    {0x014C, 'O'},    {0x014D, 'o'},
    {0x014E, 'O'},    {0x014F, 'o'},    {0x0150, 'O'},    {0x0151, 'o'},    {0x0154, 'R'},
    {0x0155, 'r'},    {0x0156, 'R'},    {0x0157, 'r'},    {0x0158, 'R'},    {0x0159, 'r'},
    {0x015A, 'S'},    {0x015B, 's'},    {0x015C, 'S'},    {0x015D, 's'},    {0x015E, 'S'},
    {0x015F, 's'},    {0x0162, 'T'},    {0x0163, 't'},    {0x0164, 'T'},    {0x0165, 't'},
    {0x0166, 'T'},    {0x0167, 't'},    {0x0168, 'U'},    {0x0169, 'u'},    {0x016A, 'U'},
    {0x016B, 'u'},    {0x016C, 'U'},    {0x016D, 'u'},    {0x016E, 'U'},    {0x016F, 'u'},
    {0x0170, 'U'},    {0x0171, 'u'},    {0x0172, 'U'},    {0x0173, 'u'},    {0x0174, 'W'},
    {0x0175, 'w'},    {0x0176, 'Y'},    {0x0177, 'y'},    {0x0179, 'Z'},    {0x017A, 'z'},
    {0x017B, 'Z'},    {0x017C, 'z'},    {0x0180, 'b'},    {0x0189, '\xD0'}, {0x0191, '\x83'},
    {0x0197, 'I'},    {0x019A, 'l'},    {0x019F, 'O'},    {0x01A0, 'O'},    {0x01A1, 'o'},
    {0x01AB, 't'},    {0x01AE, 'T'},    {0x01AF, 'U'},    {0x01B0, 'u'},    {0x01B6, 'z'},
    {0x01C0, '|'},    {0x01C3, '!'},    {0x01CD, 'A'},    {0x01CE, 'a'},    {0x01CF, 'I'},
    {0x01D0, 'i'},    {0x01D1, 'O'},    {0x01D2, 'o'},    {0x01D3, 'U'},    {0x01D4, 'u'},
    {0x01D5, 'U'},    {0x01D6, 'u'},    {0x01D7, 'U'},    {0x01D8, 'u'},    {0x01D9, 'U'},
    {0x01DA, 'u'},    {0x01DB, 'U'},    {0x01DC, 'u'},    {0x01DE, 'A'},    {0x01DF, 'a'},
    {0x01E4, 'G'},    {0x01E5, 'g'},    {0x01E6, 'G'},    {0x01E7, 'g'},    {0x01E8, 'K'},
    {0x01E9, 'k'},    {0x01EA, 'O'},    {0x01EB, 'o'},    {0x01EC, 'O'},    {0x01ED, 'o'},
    {0x01F0, 'j'},    {0x0261, 'g'},    {0x02B9, '\''},   {0x02BA, '"'},    {0x02BC, '\''},
    {0x02C4, '^'},    {0x02C8, '\''},   {0x02C9, '\xAF'}, {0x02CA, '\xB4'}, {0x02CB, '`'},
    {0x02CD, '_'},    {0x02DA, '\xB0'}, {0x0300, '`'},    {0x0301, '\xB4'}, {0x0302, '^'},
    {0x0303, '~'},    {0x0304, '\xAF'}, {0x0305, '\xAF'}, {0x0308, '\xA8'}, {0x030A, '\xB0'},
    {0x030E, '"'},    {0x0327, '\xB8'}, {0x0331, '_'},    {0x0332, '_'},    {0x037E, ';'},
    {0x0393, 'G'},    {0x0398, 'T'},    {0x03A3, 'S'},    {0x03A6, 'F'},    {0x03A9, 'O'},
    {0x03B1, 'a'},    {0x03B2, '\xDF'}, {0x03B4, 'd'},    {0x03B5, 'e'},    {0x03BC, '\xB5'},
    {0x03C0, 'p'},    {0x03C3, 's'},    {0x03C4, 't'},    {0x03C6, 'f'},    {0x04BB, 'h'},
    {0x0589, ':'},    {0x066A, '%'},    {0x2000, ' '},    {0x2001, ' '},    {0x2002, ' '},
    {0x2003, ' '},    {0x2004, ' '},    {0x2005, ' '},    {0x2006, ' '},    {0x2010, '-'},
    {0x2011, '-'},    {0x2017, '='},    {0x2024, '\xB7'}, {0x2032, '\''},   {0x2035, '`'},
    {0x2044, '/'},    {0x2070, '\xB0'}, {0x2074, '4'},    {0x2075, '5'},    {0x2076, '6'},
    {0x2077, '7'},    {0x2078, '8'},    {0x207F, 'n'},    {0x2080, '0'},    {0x2081, '1'},
    {0x2082, '2'},    {0x2083, '3'},    {0x2084, '4'},    {0x2085, '5'},    {0x2086, '6'},
    {0x2087, '7'},    {0x2088, '8'},    {0x2089, '9'},    {0x20A1, '\xA2'}, {0x20A4, '\xA3'},
    {0x20A7, 'P'},    {0x2102, 'C'},    {0x2107, 'E'},    {0x210A, 'g'},    {0x210B, 'H'},
    {0x210C, 'H'},    {0x210D, 'H'},    {0x210E, 'h'},    {0x2110, 'I'},    {0x2111, 'I'},
    {0x2112, 'L'},    {0x2113, 'l'},    {0x2115, 'N'},    {0x2118, 'P'},    {0x2119, 'P'},
    {0x211A, 'Q'},    {0x211B, 'R'},    {0x211C, 'R'},    {0x211D, 'R'},    {0x2124, 'Z'},
    {0x2128, 'Z'},    {0x212A, 'K'},    {0x212B, '\xC5'}, {0x212C, 'B'},    {0x212D, 'C'},
    {0x212E, 'e'},    {0x212F, 'e'},    {0x2130, 'E'},    {0x2131, 'F'},    {0x2133, 'M'},
    {0x2134, 'o'},    {0x2205, '\xD8'}, {0x2212, '-'},    {0x2213, '\xB1'}, {0x2215, '/'},
    {0x2216, '\\'},   {0x2217, '*'},    {0x2218, '\xB0'}, {0x2219, '\xB7'}, {0x221A, 'v'},
    {0x221E, '8'},    {0x2223, '|'},    {0x2229, 'n'},    {0x2236, ':'},    {0x223C, '~'},
    {0x2248, '\x98'}, {0x2261, '='},    {0x2264, '='},    {0x2265, '='},    {0x226A, '\xAB'},
    {0x226B, '\xBB'}, {0x22C5, '\xB7'}, {0x2302, '\xA6'}, {0x2303, '^'},    {0x2310, '\xAC'},
    {0x2320, '('},    {0x2321, ')'},    {0x2329, '<'},    {0x232A, '>'},    {0x2500, '-'},
    {0x2502, '\xA6'}, {0x250C, '+'},    {0x2510, '+'},    {0x2514, '+'},    {0x2518, '+'},
    {0x251C, '+'},    {0x2524, '\xA6'}, {0x252C, '-'},    {0x2534, '-'},    {0x253C, '+'},
    {0x2550, '-'},    {0x2551, '\xA6'}, {0x2552, '+'},    {0x2553, '+'},    {0x2554, '+'},
    {0x2555, '+'},    {0x2556, '+'},    {0x2557, '+'},    {0x2558, '+'},    {0x2559, '+'},
    {0x255A, '+'},    {0x255B, '+'},    {0x255C, '+'},    {0x255D, '+'},    {0x255E, '\xA6'},
    {0x255F, '\xA6'}, {0x2560, '\xA6'}, {0x2561, '\xA6'}, {0x2562, '\xA6'}, {0x2563, '\xA6'},
    {0x2564, '-'},    {0x2565, '-'},    {0x2566, '-'},    {0x2567, '-'},    {0x2568, '-'},
    {0x2569, '-'},    {0x256A, '+'},    {0x256B, '+'},    {0x256C, '+'},    {0x2580, '\xAF'},
    {0x2584, '_'},    {0x2588, '\xA6'}, {0x258C, '\xA6'}, {0x2590, '\xA6'}, {0x2591, '\xA6'},
    {0x2592, '\xA6'}, {0x2593, '\xA6'}, {0x25A0, '\xA6'}, {0x263C, '\xA4'}, {0x2758, '|'},
    {0x3000, ' '},    {0x3008, '<'},    {0x3009, '>'},    {0x300A, '\xAB'}, {0x300B, '\xBB'},
    {0x301A, '['},    {0x301B, ']'},    {0x30FB, '\xB7'}};
// BestFitByte finds its row by binary search, which can miss rows in an unsorted table. A row
// inserted out of order stops the build here instead of turning its character into '?'.
static_assert(std::is_sorted(std::begin(kBestFit), std::end(kBestFit),
                             [](BestFit a, BestFit b) { return a.unit < b.unit; }));

// U+FF01 to U+FF5E are the fullwidth forms of '!' to '~'.
constexpr char16_t kFullwidthFirst = 0xFF01;
constexpr char16_t kFullwidthLast = 0xFF5E;
// 0xFF01 - 0x21 = 0xFEE0, the one distance between a fullwidth form and its ASCII character:
// U+FF21 - 0xFEE0 = 0x41, 'A'.
constexpr char16_t kFullwidthOffset = 0xFF01 - '!';

// Also the exact byte of U+003F, so a caller cannot tell a real question mark from a character
// that had no match.
constexpr char kUnmappable = '?';

// The byte whose character is exactly `unit`, or nullopt. An optional is needed because every char
// value, 0 included, is a valid answer.
std::optional<char> ExactByte(char16_t unit) {
  if (unit < kFirstRemapped || (unit >= kFirstLatin1 && unit <= 0xFF)) {
    return static_cast<char>(unit);
  }
  // The array is ordered by byte, not by unit, so it is searched from the front, over 32 entries
  // at most. U+0081 is found, as it stands for itself there, but U+0080 is not, its place being
  // taken by U+20AC.
  const auto found = std::find(kRemappedUnits.begin(), kRemappedUnits.end(), unit);
  if (found == kRemappedUnits.end()) return std::nullopt;
  // The position is the distance from byte 0x80: U+2122 stands at index 25, which gives 0x80 + 25
  // = 0x99.
  return static_cast<char>(kFirstRemapped + (found - kRemappedUnits.begin()));
}

// The nearest byte for a unit that ExactByte has refused, or nullopt. It knows nothing of exact
// matches: a plain 'A' would get nullopt here.
std::optional<char> BestFitByte(char16_t unit) {
  if (unit >= kFullwidthFirst && unit <= kFullwidthLast) {
    return static_cast<char>(unit - kFullwidthOffset);
  }
  // Gives the first row whose unit is not below `unit`, which need not be equal to it. U+0132
  // lands on the row of U+0134, and a unit above the last row lands on the end, so both cases are
  // tested before the row is used.
  const auto found = std::lower_bound(std::begin(kBestFit), std::end(kBestFit), unit,
                                      [](BestFit entry, char16_t u) { return entry.unit < u; });
  if (found == std::end(kBestFit) || found->unit != unit) return std::nullopt;
  return found->byte;
}

}  // namespace

char16_t Windows1252ToUtf16(char byte) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the range test below;
  // 0xE9 would widen to 0xFFE9 instead of U+00E9.
  const auto value = static_cast<unsigned char>(byte);
  if (value >= kFirstRemapped && value < kFirstLatin1) {
    // The range test keeps the index within 0 to 31: byte 0x80 reads entry 0, U+20AC, and byte
    // 0x9F entry 31, U+0178.
    return kRemappedUnits[static_cast<std::size_t>(value - kFirstRemapped)];
  }
  return value;
}

// Each unit is converted on its own, so the two halves of a surrogate pair, neither of which is in
// a table, become two '?'.
char Utf16ToWindows1252(char16_t unit) {
  // The condition tests whether there is a byte, not its value, so U+0000 is returned as byte 0
  // and does not fall through to '?'.
  if (const auto exact = ExactByte(unit)) return *exact;
  return BestFitByte(unit).value_or(kUnmappable);
}

}  // namespace zqw
