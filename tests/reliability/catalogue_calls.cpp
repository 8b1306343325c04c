/*
 * Builds one list of plug-in calls paired with the results they must give, and compares a
 * plug-in's identifier list with the function table. Rows derived from the table come first, then
 * hand-written cases, then two long inputs. The list is built on first use and later callers share
 * it read-only; the identifier check keeps no state and reports through its returned text.
 */
#include "catalogue_calls.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include "function_catalogue.h"

namespace zqw::test {

namespace {

// Each function's converted and refused input from the table, the families
// taking turns: the first function of every family, then the second, ...
std::vector<CatalogueCall> CataloguedCalls() {
  std::map<std::string_view, int> seenOfFamily;
  std::vector<std::pair<int, CatalogueCall>> ranked;
  for (const catalogue::Function& function : catalogue::kFunctions) {
    // Even ranks hold converted inputs and the odd rank after each holds the same function's
    // refused input. A family's count starts at 0, so its third function gets rank 4, and 5 for
    // its refusal.
    const int rank = 2 * seenOfFamily[function.family]++;
    const std::string id(function.id);
    ranked.push_back(
        {rank, {id, std::string(function.converted), Ok(std::string(function.output))}});
    if (function.refused) {
      ranked.push_back(
          {rank + 1, {id, std::string(*function.refused), Refused(function.refusedError)}});
    }
  }
  // Must be stable: calls of equal rank keep table order, which fixes the order of the families
  // within each turn.
  std::ranges::stable_sort(ranked, {}, &std::pair<int, CatalogueCall>::first);
  std::vector<CatalogueCall> calls;
  for (auto& [rank, call] : ranked) calls.push_back(std::move(call));
  return calls;
}

// The paths the table's rows do not take: date labels, unreadable fields,
// the largest values, an identifier that is not registered.
const CatalogueCall kPathCalls[] = {
    {"API_DATE_from_JJMMAA_UNM", "200C0F", Ok("Date invalide")},
    {"API_TEMPS_ECOULE_7OCTETS", "FFFFFFFFFFFFFF", Ok("255 y 65535 d 1193046:28:15")},
    {"API_DATE_from_AAMMJJ_BCD", "121305", Ok("Date invalide")},
    {"API_MIN_SEC_2OCTETS", "0077", Ok("01:59")},
    {"API_CODE_INJECTEUR", "01021F20", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
    {"API2_FORMAT1", "a'b", Ok("'a'b'")},
    {"API_DATE_from_AAJJJJJJ_ASCII", "30303030", Ok("Date invalide")},
    {"API_TEMPS_JJHHMMSS_4OCTETS", "0001E24G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
    {"API_XX_XX ", "0A0B", Unknown()},
    {"API_DATE_from_JJMMAA_BCD", "0A0312", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
    {"API_MIN_SEC_2OCTETS", "FFFF", Ok("1092:15")},
};

}  // namespace

std::span<const CatalogueCall> ConfiguredCalls() {
  // A function-local static is initialised once even when several threads arrive together, and it
  // outlives the call, so the returned span stays valid.
  static const std::vector<CatalogueCall> calls = [] {
    std::vector<CatalogueCall> all = CataloguedCalls();
    all.insert(all.end(), std::begin(kPathCalls), std::end(kPathCalls));
    // Outputs that grow with their input, to a few hundred characters.
    std::string injector;
    // 300 pairs make 600 input characters, and each pair is expected to give one Z.
    for (int i = 0; i < 300; ++i) injector += "1F";
    all.push_back({"API_CODE_INJECTEUR", injector, Ok(std::string(300, 'Z'))});
    all.push_back({"API2_FORMAT1", std::string(400, 'x'), Ok("'" + std::string(400, 'x') + "'")});
    return all;
  }();
  return calls;
}

std::string CheckIdentifierList(const host::PluginApi& api) {
  const host::IdentifierList list = host::FetchIdentifierList(api);
  if (!list.handedOut) return "GetFunctionIDList handed out no list";
  const auto& expected = catalogue::kFunctions;
  const auto count = static_cast<std::int32_t>(list.identifiers.size());
  std::ostringstream wrong;
  // The counts must agree before the loop below, which indexes the fetched list by the table's
  // size.
  if (count != api.getNbFunction() || count != static_cast<std::int32_t>(expected.size())) {
    wrong << "GetFunctionIDList gave " << count << " identifiers, GetNbFunction "
          << api.getNbFunction() << ", " << catalogue::kTableFile << " " << expected.size();
  } else {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const std::string& listed = list.identifiers[i];
      // Mismatches accumulate, so one run names them all; with none, the returned text is empty,
      // which means success.
      if (listed != expected[i].id) wrong << "identifier " << i << " is " << listed << "; ";
    }
  }
  return wrong.str();
}

}  // namespace zqw::test
