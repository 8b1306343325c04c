// Drives FunctionCall with arbitrary identifiers and inputs and checks what a
// host relies on after every call: Status 0 hands out a NUL-terminated buffer
// that FreeData releases, any other Status leaves the output pointer as it
// was, and the ErrorCode belongs to the Status.
//
// A fuzz input is read as: one byte choosing the identifier, then the input
// text. A byte below 0xC0 chooses a listed identifier (the byte modulo their
// number), so that three inputs in four reach a formatter; from 0xC0 up, the
// identifier is the bytes that follow up to the first NUL, and the input text
// what follows that NUL. Like a C host, the module sees each text up to its
// first NUL.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ZQWFormattingAPI.h"

namespace {

constexpr std::uint8_t kFirstFreeIdentifier = 0xC0;
// Written before each call, so that an ErrorCode left unwritten shows.
constexpr std::int32_t kUnwritten = 0x5A5A5A5A;

const std::vector<std::string>& ListedIdentifiers() {
  static const std::vector<std::string> identifiers = [] {
    char** list = nullptr;
    std::int32_t count = 0;
    GetFunctionIDList(&list, &count);
    if (list == nullptr || count != GetNbFunction() || count == 0) {
      std::fputs("broken: GetFunctionIDList and GetNbFunction disagree\n", stderr);
      std::abort();
    }
    std::vector<std::string> copied(list, list + count);
    FreeArray(&list, count);
    return copied;
  }();
  return identifiers;
}

bool IsListed(const std::string& id) {
  for (const auto& listed : ListedIdentifiers()) {
    if (listed == id) return true;
  }
  return false;
}

void Require(bool holds, const char* what, const std::string& id, const std::string& input) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n  identifier \"%s\", input \"%s\"\n", what, id.c_str(),
               input.c_str());
  std::abort();
}

// The texts of a C host: up to the first NUL.
std::string UpToNul(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

struct Result {
  std::int32_t status;
  std::int32_t error;
  std::string output;  // empty unless Status 0

  bool operator==(const Result&) const = default;
};

Result CallAndCheck(const std::string& id, const std::string& input) {
  char untouched = 0;
  char* output = &untouched;
  std::int32_t error = kUnwritten;
  const std::int32_t status = FunctionCall(id.c_str(), input.c_str(), &output, &error);
  Result result{status, error, {}};
  switch (status) {
    case ZQW_STATUS_OK:
      Require(error == ZQW_ERROR_NONE, "Status 0 without ErrorCode 0", id, input);
      Require(output != &untouched && output != nullptr, "Status 0 without a buffer", id, input);
      // Reading to the NUL runs past the buffer, for AddressSanitizer to see,
      // if the NUL is missing.
      result.output.assign(output, std::strlen(output));
      FreeData(&output);
      break;
    case ZQW_STATUS_UNKNOWN_FUNCTION:
      Require(error == ZQW_ERROR_UNKNOWN_FUNCTION, "Status 1 without ErrorCode 67", id, input);
      Require(output == &untouched, "Status 1 wrote the output pointer", id, input);
      Require(!IsListed(id), "a listed identifier is unknown", id, input);
      break;
    case ZQW_STATUS_FAILURE:
      // Memory cannot run out here (libFuzzer stops at its limit instead), so
      // ErrorCode -1 would mean that a formatter failed inside; and no
      // argument is null, so -2 cannot be right either.
      Require(error == ZQW_ERROR_BAD_LENGTH || error == ZQW_ERROR_UNREADABLE_FIELD,
              "Status 2 without ErrorCode -3 or -4", id, input);
      Require(output == &untouched, "Status 2 wrote the output pointer", id, input);
      break;
    default:
      Require(false, "a Status other than 0, 1 and 2", id, input);
  }
  if (status != ZQW_STATUS_UNKNOWN_FUNCTION) {
    Require(IsListed(id), "an identifier not listed was run", id, input);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string id;
  std::string input;
  if (data[0] < kFirstFreeIdentifier) {
    const auto& listed = ListedIdentifiers();
    id = listed[data[0] % listed.size()];
    input = UpToNul(bytes);
  } else {
    id = UpToNul(bytes);
    input = id.size() < bytes.size() ? UpToNul(bytes.substr(id.size() + 1)) : std::string();
  }

  const Result first = CallAndCheck(id, input);
  // Nothing of a call outlives it but what the module read from its INI
  // file, so the same call gives the same result again.
  Require(CallAndCheck(id, input) == first, "the same call gave another result", id, input);
  if (id == "API2_FORMAT1") {
    Require(first.output == "'" + input + "'", "API2_FORMAT1 changed its input", id, input);
  }
  return 0;
}
