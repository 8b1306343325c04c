#pragma once

#include <array>
#include <string_view>

namespace zqw::test {

// The twelve identifiers as GetFunctionIDList lists them: ascending byte by
// byte, so the digit 2 comes before the underscore and D before O.
inline constexpr std::array<std::string_view, 12> kListedIdentifiers{
    "API2_FORMAT1",
    "API_CD_XXXX",
    "API_CODE_INJECTEUR",
    "API_DATE_from_AAAAMMJJ_BCD",
    "API_DATE_from_AAJJJJJJ_ASCII",
    "API_DATE_from_AAMMJJ_BCD",
    "API_DATE_from_JJMMAA_BCD",
    "API_DATE_from_JJMMAA_UNM",
    "API_MIN_SEC_2OCTETS",
    "API_TEMPS_ECOULE_7OCTETS",
    "API_TEMPS_JJHHMMSS_4OCTETS",
    "API_XX_XX",
};

}  // namespace zqw::test
