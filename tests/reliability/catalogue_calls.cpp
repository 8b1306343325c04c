/*
 * Supplies the reference answers that reliability tests hold a loaded module against. One part is
 * a fixed table of calls with their expected results, valid only for a module staged with the
 * matching INI text. The other asks a module for its identifiers and describes any difference as
 * text, so a caller on a worker thread can record it rather than assert there.
 */
#include "catalogue_calls.h"

#include <array>
#include <cstdint>
#include <sstream>

#include "support/listed_identifiers.h"

namespace zqw::test {

// Duration inputs are hexadecimal seconds: 0077 is 119, hence 01:59, and FFFF is 65535, hence
// 1092:15, as minutes do not carry into hours.
std::span<const CatalogueCall> ConfiguredCalls() {
  // Static because the returned span only views the vector. Threads may arrive here together: the
  // language lets one build it while the others wait.
  static const std::vector<CatalogueCall> calls{
      {"API_DATE_from_JJMMAA_UNM", "200C0F", Ok("Date invalide")},
      {"API_TEMPS_ECOULE_7OCTETS", "01000A0001E240", Ok("1 y 10 d 34:17:36")},
      {"API_XX_XX", "0A0B", Ok("10.11")},
      {"API_DATE_from_JJMMAA_BCD", "050312", Ok("05 / 03 / 2012")},
      {"API_TEMPS_JJHHMMSS_4OCTETS", "0001E240", Ok("1 d 10:17:36")},
      {"API_CD_XXXX", "01020304", Ok("CD 1234")},
      {"API_DATE_from_AAMMJJ_BCD", "121305", Ok("Date invalide")},
      {"API_MIN_SEC_2OCTETS", "0077", Ok("01:59")},
      {"API_CODE_INJECTEUR", "0102030A1F", Ok("123AZ")},
      {"API_DATE_from_AAAAMMJJ_BCD", "20120305", Ok("05 / 03 / 2012")},
      {"API_TEMPS_ECOULE_7OCTETS", "FFFFFFFFFFFFFF", Ok("255 y 65535 d 1193046:28:15")},
      {"API2_FORMAT1", "a'b", Ok("'a'b'")},
      {"API_DATE_from_AAJJJJJJ_ASCII", "32303435", Ok("14 / 02 / 2012")},
      {"API_MIN_SEC_2OCTETS", "03C", Refused(ZQW_ERROR_BAD_LENGTH)},
      {"API_CODE_INJECTEUR", "01021F20", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
      {"API_DATE_from_AAJJJJJJ_ASCII", "30303030", Ok("Date invalide")},
      {"API_TEMPS_JJHHMMSS_4OCTETS", "0001E24G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
      {"API_XX_XX", "0A0", Refused(ZQW_ERROR_BAD_LENGTH)},
      {"API_DATE_from_JJMMAA_UNM", "0C0B0F", Ok("12 / 11 / 2015")},
      {"API_TEMPS_ECOULE_7OCTETS", "01000A0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
      {"API_XX_XX ", "0A0B", Unknown()},
      {"API_DATE_from_JJMMAA_BCD", "0A0312", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
      {"API_MIN_SEC_2OCTETS", "FFFF", Ok("1092:15")},
      // Outputs that grow with their input, to a few hundred characters.
      {"API_CODE_INJECTEUR",
       [] {
         std::string input;
         // Each pair 1F yields one Z, so 600 characters go in and 300 come out; this count must
         // match the expected string's.
         for (int i = 0; i < 300; ++i) input += "1F";
         return input;
       }(),
       Ok(std::string(300, 'Z'))},
      {"API2_FORMAT1", std::string(400, 'x'), Ok("'" + std::string(400, 'x') + "'")},
  };
  return calls;
}

std::string CheckIdentifierList(const host::PluginApi& api) {
  const host::IdentifierList list = host::FetchIdentifierList(api);
  if (!list.handedOut) return "GetFunctionIDList handed out no list";
  const auto& expected = kListedIdentifiers;
  const auto count = static_cast<std::int32_t>(list.identifiers.size());
  std::ostringstream wrong;
  // Equal counts are established first, which keeps both indexes below in range.
  if (count != api.getNbFunction() || count != static_cast<std::int32_t>(expected.size())) {
    wrong << "GetFunctionIDList gave " << count << " identifiers, GetNbFunction "
          << api.getNbFunction();
  } else {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const std::string& listed = list.identifiers[i];
      // Order matters: two swapped identifiers give two entries.
      if (listed != expected[i]) wrong << "identifier " << i << " is " << listed << "; ";
    }
  }
  return wrong.str();
}

}  // namespace zqw::test
