#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zqw::zqwfmt {

// The identifiers of `known` that a mistyped `given` most likely meant, in
// the order of `known`: those that `given` begins, ignoring case (a name
// typed in part); else those fewest single-byte edits away, ignoring case,
// when that is a few edits; else those that share the longest beginning
// with it, when that is longer than the "API_" every identifier shares.
// Empty when none is close.
std::vector<std::string_view> NearestIdentifiers(std::string_view given,
                                                 const std::vector<std::string>& known);

}  // namespace zqw::zqwfmt
