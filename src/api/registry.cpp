#include "registry.h"

#include <algorithm>

#include "formatters/date/date_formatters.h"
#include "formatters/duration/duration_formatters.h"
#include "formatters/hexa/formatting_hexa.h"

namespace zqw {
namespace {

// "API2_FORMAT1": the input between apostrophes, unchanged.
Status FormatQuoted(std::string_view input, OutputText& output, ErrorCode& error) {
  output.reserve(input.size() + 2);
  output.push_back('\'');
  output.append(input);
  output.push_back('\'');
  return Succeed(error);
}

// The registration table, in the order of registration.
constexpr std::array kRegistrationTable{
    FunctionEntry{"API2_FORMAT1", FormatQuoted},
    FunctionEntry{"API_XX_XX", RunOnFormattingHexa<&C_ZQWFormattingHexa::FormatHexPair>},
    FunctionEntry{"API_DATE_from_JJMMAA_UNM", FormatFixedFieldDate<FixedFieldLayout::kJjmmaaUnm>},
    FunctionEntry{"API_DATE_from_JJMMAA_BCD", FormatFixedFieldDate<FixedFieldLayout::kJjmmaaBcd>},
    FunctionEntry{"API_DATE_from_AAMMJJ_BCD", FormatFixedFieldDate<FixedFieldLayout::kAammjjBcd>},
    FunctionEntry{"API_DATE_from_AAAAMMJJ_BCD",
                  FormatFixedFieldDate<FixedFieldLayout::kAaaammjjBcd>},
    FunctionEntry{"API_DATE_from_AAJJJJJJ_ASCII", FormatDayOfYearDate},
    FunctionEntry{"API_CD_XXXX", RunOnFormattingHexa<&C_ZQWFormattingHexa::FormatCdCode>},
    FunctionEntry{"API_TEMPS_ECOULE_7OCTETS", HandleElapsedTime},
    FunctionEntry{"API_TEMPS_JJHHMMSS_4OCTETS", HandleDayTime},
    FunctionEntry{"API_MIN_SEC_2OCTETS", HandleMinSec},
    FunctionEntry{"API_CODE_INJECTEUR",
                  RunOnFormattingHexa<&C_ZQWFormattingHexa::FormatInjectorCode>},
};

constexpr bool ByIdentifier(const FunctionEntry& a, const FunctionEntry& b) {
  return a.id < b.id;
}

// The function table: the registration table in key order. Built by the
// compiler, so that it exists before the first call and cannot fail.
constexpr auto kFunctionTable = [] {
  auto table = kRegistrationTable;
  std::ranges::sort(table, ByIdentifier);
  return table;
}();

static_assert(std::ranges::adjacent_find(kFunctionTable,
                                         [](const auto& a, const auto& b) {
                                           return a.id == b.id;
                                         }) == kFunctionTable.end(),
              "an identifier is registered twice");

}  // namespace

std::span<const FunctionEntry> C_ZQWFormattingAPI::Functions() {
  return kFunctionTable;
}

Status C_ZQWFormattingAPI::Dispatch(std::string_view id, std::string_view input, OutputText& output,
                                    ErrorCode& error) {
  const auto* entry = std::ranges::lower_bound(kFunctionTable, id, {}, &FunctionEntry::id);
  if (entry == kFunctionTable.end() || entry->id != id) {
    error = ErrorCode::kUnknownFunction;
    return Status::kUnknownFunction;
  }
  return entry->handler(input, output, error);
}

}  // namespace zqw
