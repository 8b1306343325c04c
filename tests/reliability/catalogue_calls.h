#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/staged_plugin.h"

namespace zqw::test {

// An INI file that sets the date label and all three duration
// templates, so that a call which shows the default instead (a label read
// half-way, or not read at all) is caught.
inline constexpr std::string_view kConfiguredIni =
    "[CONFIGURATION]\n"
    "Date.ErrorLabel=Date invalide\n"
    "[API_TEMPS_ECOULE_7OCTETS]\n"
    "Label=$YEARS$ y $DAYS$ d $HOURS$:$MINUTES$:$SECONDS$\n"
    "[API_TEMPS_JJHHMMSS_4OCTETS]\n"
    "Label=$DAYS$ d $HOURS$:$MINUTES$:$SECONDS$\n"
    "[API_MIN_SEC_2OCTETS]\n"
    "Label=$MINUTES$:$SECONDS$\n";

// One call of a formatting function and what it gives beside kConfiguredIni.
struct CatalogueCall {
  std::string id;
  std::string input;
  CallResult expected;
};

// Every function of tests/catalogue/functions.tsv on its main paths:
// results, labels and templates, refusals. The rows take turns between the
// families of functions, so that callers starting at neighbouring rows make
// different kinds of first call.
std::span<const CatalogueCall> ConfiguredCalls();

// Fetches the identifier list and gives it back: empty if GetNbFunction and
// GetFunctionIDList gave the table's functions, otherwise what they gave
// instead.
std::string CheckIdentifierList(const host::PluginApi& api);

}  // namespace zqw::test
