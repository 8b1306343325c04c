#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formatters/kit/decimal_text.h"
#include "formatters/kit/format_handler.h"

namespace zqw {

// A number put in the place of a placeholder, in decimal, zero-padded to
// `minWidth` digits (at most kMostDecimalDigits).
struct PlaceholderValue {
  std::uint32_t number = 0;
  std::size_t minWidth = 1;
};

// A placeholder must be found only where the template's own text holds it,
// never in the digits that an earlier value put in.
constexpr bool IsPlaceholder(std::string_view text) {
  return !text.empty() && text.find_first_of("0123456789") == std::string_view::npos;
}

// A duration template: the first occurrence of each placeholder in turn,
// searched after the earlier replacements, becomes the value of its rank.
// Values are digits and placeholders hold none, so an occurrence never spans
// a replacement: the template is split once, at load, into pieces (a stretch
// of text or "value k"), and a call only appends pieces and numbers.
template <std::size_t N>
class PreparedTemplate {
 public:
  using Placeholders = std::array<std::string_view, N>;
  using Values = std::array<PlaceholderValue, N>;

  // The empty template: it renders as the empty text.
  PreparedTemplate() = default;

  // `placeholders` in the order they are filled, each one IsPlaceholder.
  PreparedTemplate(std::string text, const Placeholders& placeholders) : text_(std::move(text)) {
    if (!text_.empty()) pieces_.push_back(Piece::Stretch(0, text_.size()));
    for (std::size_t rank = 0; rank < N; ++rank) ReplaceFirst(placeholders[rank], rank);
    for (const Piece& piece : pieces_) {
      if (!piece.IsValue()) stretchesLength_ += piece.length;
    }
  }

  // Appends the template with values[k] in the place of the k-th placeholder.
  void Render(OutputText& output, const Values& values) const {
    // Written in place: the text grows once by the most the pieces can take
    // (each value one piece at most) and is cut back to what they filled.
    const std::size_t start = output.size();
    output.resize(start + stretchesLength_ + N * kMostDecimalDigits);
    char* const first = output.data();
    char* end = first + start;
    for (const Piece& piece : pieces_) {
      if (piece.IsValue()) {
        end = AppendDecimal(end, values[piece.rank].number, values[piece.rank].minWidth);
      } else {
        end = std::copy_n(text_.data() + piece.first, piece.length, end);
      }
    }
    output.resize(static_cast<std::size_t>(end - first));
  }

 private:
  struct Piece {
    static constexpr std::size_t kNoRank = N;

    static Piece Stretch(std::size_t first, std::size_t length) { return {kNoRank, first, length}; }
    static Piece Value(std::size_t rank) { return {rank, 0, 0}; }
    bool IsValue() const { return rank != kNoRank; }

    std::size_t rank;    // the value's rank, or kNoRank for a stretch of the text
    std::size_t first;   // a stretch: where it begins in the text
    std::size_t length;  // a stretch: how many characters it holds
  };

  // The first occurrence of `placeholder` after the earlier replacements lies
  // in the first stretch that holds it, which is split around it.
  void ReplaceFirst(std::string_view placeholder, std::size_t rank) {
    const std::string_view text = text_;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      const Piece stretch = pieces_[i];
      if (stretch.IsValue()) continue;
      const std::size_t at = text.substr(stretch.first, stretch.length).find(placeholder);
      if (at == std::string_view::npos) continue;
      const Piece before = Piece::Stretch(stretch.first, at);
      const std::size_t afterFirst = at + placeholder.size();
      const Piece after = Piece::Stretch(stretch.first + afterFirst, stretch.length - afterFirst);
      pieces_[i] = Piece::Value(rank);
      if (after.length != 0) InsertPiece(i + 1, after);
      if (before.length != 0) InsertPiece(i, before);
      return;
    }
  }

  void InsertPiece(std::size_t index, Piece piece) {
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(index), piece);
  }

  std::string text_;
  std::vector<Piece> pieces_;
  std::size_t stretchesLength_ = 0;  // the template's own text that a rendering keeps
};

}  // namespace zqw
