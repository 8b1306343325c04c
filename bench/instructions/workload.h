#pragma once

#include <array>
#include <cstdint>

#include "ZQWFormattingAPI.h"

namespace zqw::bench {

// What a call of the workload must give; `output` only with Status 0.
struct Expected {
  std::int32_t status;
  std::int32_t error;
  const char* output;
};

constexpr Expected Ok(const char* output) {
  return {ZQW_STATUS_OK, ZQW_ERROR_NONE, output};
}
constexpr Expected kBadLength{ZQW_STATUS_FAILURE, ZQW_ERROR_BAD_LENGTH, nullptr};
constexpr Expected kUnknown{ZQW_STATUS_UNKNOWN_FUNCTION, ZQW_ERROR_UNKNOWN_FUNCTION, nullptr};

struct WorkloadCall {
  const char* group;
  const char* id;
  const char* input;
  Expected expected;
};

constexpr const char* kRefusedGroup = "REFUSED";
constexpr const char* kUnknownGroup = "UNKNOWN";
constexpr const char* kAllGroup = "ALL";

// One round of the workload, with the benchmark INI beside the library: one
// well-formed input per function (a group of its own each), one wrong-length
// input per function that has a length rule (API2_FORMAT1 takes any input)
// and one identifier that is not registered. Calls of a group stand together.
constexpr std::array<WorkloadCall, 24> kWorkload{{
    {"API2_FORMAT1", "API2_FORMAT1", "0C0B0F", Ok("'0C0B0F'")},
    {"API_XX_XX", "API_XX_XX", "0A0B", Ok("10.11")},
    {"API_DATE_from_JJMMAA_UNM", "API_DATE_from_JJMMAA_UNM", "0C0B0F", Ok("12 / 11 / 2015")},
    {"API_DATE_from_JJMMAA_BCD", "API_DATE_from_JJMMAA_BCD", "050312", Ok("05 / 03 / 2012")},
    {"API_DATE_from_AAMMJJ_BCD", "API_DATE_from_AAMMJJ_BCD", "120305", Ok("05 / 03 / 2012")},
    {"API_DATE_from_AAAAMMJJ_BCD", "API_DATE_from_AAAAMMJJ_BCD", "20120305", Ok("05 / 03 / 2012")},
    {"API_DATE_from_AAJJJJJJ_ASCII", "API_DATE_from_AAJJJJJJ_ASCII", "32303435",
     Ok("14 / 02 / 2012")},
    {"API_CD_XXXX", "API_CD_XXXX", "01020304", Ok("CD 1234")},
    {"API_TEMPS_ECOULE_7OCTETS", "API_TEMPS_ECOULE_7OCTETS", "01000A0001E240",
     Ok("1 y 10 d 34:17:36")},
    {"API_TEMPS_JJHHMMSS_4OCTETS", "API_TEMPS_JJHHMMSS_4OCTETS", "0001E240", Ok("1 d 10:17:36")},
    {"API_MIN_SEC_2OCTETS", "API_MIN_SEC_2OCTETS", "0E10", Ok("60:00")},
    {"API_CODE_INJECTEUR", "API_CODE_INJECTEUR", "0102030A1F", Ok("123AZ")},

    {kRefusedGroup, "API_XX_XX", "0A0", kBadLength},
    {kRefusedGroup, "API_DATE_from_JJMMAA_UNM", "0C0B0", kBadLength},
    {kRefusedGroup, "API_DATE_from_JJMMAA_BCD", "05031", kBadLength},
    {kRefusedGroup, "API_DATE_from_AAMMJJ_BCD", "12030", kBadLength},
    {kRefusedGroup, "API_DATE_from_AAAAMMJJ_BCD", "2012030", kBadLength},
    {kRefusedGroup, "API_DATE_from_AAJJJJJJ_ASCII", "3230343", kBadLength},
    {kRefusedGroup, "API_CD_XXXX", "0102030", kBadLength},
    {kRefusedGroup, "API_TEMPS_ECOULE_7OCTETS", "01000A0001E24", kBadLength},
    {kRefusedGroup, "API_TEMPS_JJHHMMSS_4OCTETS", "0001E24", kBadLength},
    {kRefusedGroup, "API_MIN_SEC_2OCTETS", "03C", kBadLength},
    {kRefusedGroup, "API_CODE_INJECTEUR", "001", kBadLength},

    {kUnknownGroup, "API_DATE_from_JJMMAA_HEX", "0C0B0F", kUnknown},
}};

}  // namespace zqw::bench
