#include "nearest_identifiers.h"

#include <algorithm>
#include <numeric>

namespace zqw::zqwfmt {
namespace {

// Shorter beginnings name too many identifiers to help.
constexpr std::size_t kShortestUsefulBeginning = 5;

char Folded(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

bool SameFolded(char a, char b) {
  return Folded(a) == Folded(b);
}

// Levenshtein distance: insertions, deletions and substitutions of one byte.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (SameFolded(a[i - 1], b[j - 1]) ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::size_t CommonBeginning(std::string_view a, std::string_view b) {
  const auto [end, ignored] = std::ranges::mismatch(a, b, SameFolded);
  return static_cast<std::size_t>(end - a.begin());
}

// The identifiers whose `score` is the lowest, if it is at most `limit`.
template <typename Score>
std::vector<std::string_view> Lowest(const std::vector<std::string>& known, std::size_t limit,
                                     Score score) {
  std::vector<std::size_t> scores;
  for (const std::string& id : known) scores.push_back(score(id));
  std::vector<std::string_view> lowest;
  if (scores.empty()) return lowest;
  const std::size_t best = *std::ranges::min_element(scores);
  if (best > limit) return lowest;
  for (std::size_t index = 0; index < known.size(); ++index) {
    if (scores[index] == best) lowest.push_back(known[index]);
  }
  return lowest;
}

}  // namespace

std::vector<std::string_view> NearestIdentifiers(std::string_view given,
                                                 const std::vector<std::string>& known) {
  std::vector<std::string_view> nearest;
  if (given.size() >= kShortestUsefulBeginning) {
    for (const std::string& id : known) {
      if (CommonBeginning(given, id) == given.size()) nearest.push_back(id);
    }
    if (!nearest.empty()) return nearest;
  }
  // A few edits: two, or one in three bytes of a long name.
  const std::size_t fewEdits = std::max<std::size_t>(2, given.size() / 3);
  nearest =
      Lowest(known, fewEdits, [given](const std::string& id) { return EditDistance(given, id); });
  if (!nearest.empty()) return nearest;
  if (given.size() < kShortestUsefulBeginning) return nearest;
  // The longer the shared beginning, the lower the score.
  return Lowest(known, given.size() - kShortestUsefulBeginning, [given](const std::string& id) {
    return given.size() - CommonBeginning(given, id);
  });
}

}  // namespace zqw::zqwfmt
