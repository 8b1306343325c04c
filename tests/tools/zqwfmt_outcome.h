#pragma once

#include <string>

namespace zqw::test {

// What a run of zqwfmt in-process gave: its exit status and standard streams.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace zqw::test
