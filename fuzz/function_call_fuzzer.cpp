// Drives FunctionCall with arbitrary identifiers and inputs and checks what a
// host relies on after every call: Status 0 hands out a NUL-terminated buffer
// that FreeData releases, any other Status leaves the output pointer as it
// was, and the ErrorCode belongs to the Status.
//
// A fuzz input is read as: one byte choosing the identifier, then the input
// text. A byte below 0x80 chooses a listed identifier (the byte modulo their
// number); from 0xC0 up, the identifier is the bytes that follow up to the
// first NUL, and the input text what follows that NUL. Like a C host, the
// module sees each text up to its first NUL.
//
// A byte from 0x80 to 0xBF chooses a listed identifier too, and the bytes
// after the input text's NUL become the INI file beside the plug-in: a fresh
// copy of the built library is loaded beside it for that input, so that its
// label and templates come from the fuzzer's bytes (the dictionary holds the
// sections, keys and placeholders), and unloaded after it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZQWFormattingAPI.h"
#include "config/ini_reader.h"
#include "plugin_call.h"
#include "plugin_library.h"
#include "staged_library.h"

namespace {

constexpr std::uint8_t kFirstWithIni = 0x80;
constexpr std::uint8_t kFirstFreeIdentifier = 0xC0;

// The exports of the module linked into the fuzzer.
constexpr zqw::host::PluginApi kLinkedExports{GetNbFunction, GetFunctionIDList, FreeArray,
                                              FunctionCall, FreeData};

const std::vector<std::string>& ListedIdentifiers() {
  static const std::vector<std::string> identifiers = [] {
    zqw::host::IdentifierList list = zqw::host::FetchIdentifierList(kLinkedExports);
    const auto count = static_cast<std::int32_t>(list.identifiers.size());
    if (!list.handedOut || count != GetNbFunction() || count == 0) {
      std::fputs("broken: GetFunctionIDList and GetNbFunction disagree\n", stderr);
      std::abort();
    }
    return std::move(list.identifiers);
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

using zqw::host::CallResult;

// The call, checked: the ErrorCode starts as the kit's -100, which belongs to
// no Status, so that an ErrorCode left unwritten shows.
CallResult CallAndCheck(const zqw::host::PluginApi& exports, const std::string& id,
                        const std::string& input) {
  const zqw::host::CapturedCall call = zqw::host::CaptureCall(exports, id, input);
  // Reading the buffer to its NUL runs past it, for AddressSanitizer to see,
  // if the NUL is missing.
  Require(call.brokenRule.empty(), call.brokenRule.c_str(), id, input);
  const std::int32_t status = call.result.status;
  const std::int32_t error = call.result.error;
  switch (status) {
    case ZQW_STATUS_OK:
      Require(error == ZQW_ERROR_NONE, "Status 0 without ErrorCode 0", id, input);
      break;
    case ZQW_STATUS_UNKNOWN_FUNCTION:
      Require(error == ZQW_ERROR_UNKNOWN_FUNCTION, "Status 1 without ErrorCode 67", id, input);
      Require(!IsListed(id), "a listed identifier is unknown", id, input);
      break;
    case ZQW_STATUS_FAILURE:
      // Memory cannot run out here (libFuzzer stops at its limit instead), so
      // ErrorCode -1 would mean that a formatter failed inside; and no
      // argument is null, so -2 cannot be right either.
      Require(error == ZQW_ERROR_BAD_LENGTH || error == ZQW_ERROR_UNREADABLE_FIELD,
              "Status 2 without ErrorCode -3 or -4", id, input);
      break;
    default:
      Require(false, "a Status other than 0, 1 and 2", id, input);
  }
  if (status != ZQW_STATUS_UNKNOWN_FUNCTION) {
    Require(IsListed(id), "an identifier not listed was run", id, input);
  }
  return call.result;
}

// A folder of its own for the loaded copies and their INI file, made once.
const std::filesystem::path& StagingFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = zqw::host::MakeTemporaryDirectory();
    zqw::host::StageLibraryCopy(made, zqw::host::LibraryFileName(), ZQW_PLUGIN_PATH);
    return made;
  }();
  return folder;
}

bool IsDateFunction(const std::string& id) {
  return id.starts_with("API_DATE_");
}

// A date text as the date functions write it: "DD / MM / YYYY" or longer
// numbers.
bool LooksLikeADate(const std::string& text) {
  std::size_t digits = 0;
  std::size_t separators = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text.compare(i, 3, " / ") == 0) {
      ++separators;
      i += 2;
    } else {
      return false;
    }
  }
  return separators == 2 && digits >= 8;
}

// One call of a fresh module that reads `ini` beside it, twice (the second
// from what it kept), and what the texts it read must show: a date function
// gives a date or the label the reader finds; a template without a '$' is the
// output itself.
void CallWithIni(const std::string& id, const std::string& input, std::string_view ini) {
  const std::filesystem::path folder = StagingFolder();
  zqw::host::WriteIniBeside(folder, ini);
  const zqw::host::PluginLibrary library(folder / zqw::host::LibraryFileName());
  const CallResult first = CallAndCheck(library.api(), id, input);
  Require(CallAndCheck(library.api(), id, input) == first, "the same call gave another result", id,
          input);
  if (first.status != ZQW_STATUS_OK) return;
  if (IsDateFunction(id)) {
    const std::string label =
        zqw::FindIniValue(ini, "CONFIGURATION", "Date.ErrorLabel").value_or("Undefined label");
    const std::string output = first.output.value_or("");
    Require(output == label || LooksLikeADate(output),
            "a date function gave neither a date nor the label", id, input);
  } else if (id.starts_with("API_TEMPS_") || id == "API_MIN_SEC_2OCTETS") {
    const std::optional<std::string> configured = zqw::FindIniValue(ini, id, "Label");
    const std::string text = configured.value_or("Undefined label");
    if (text.find('$') == std::string::npos) {
      Require(first.output == text, "a template without placeholders was not the output", id,
              input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string id;
  std::string input;
  if (data[0] >= kFirstWithIni && data[0] < kFirstFreeIdentifier) {
    const auto& listed = ListedIdentifiers();
    id = listed[data[0] % listed.size()];
    input = UpToNul(bytes);
    const std::string_view ini =
        input.size() < bytes.size() ? bytes.substr(input.size() + 1) : std::string_view();
    CallWithIni(id, input, ini);
    return 0;
  }
  if (data[0] < kFirstWithIni) {
    const auto& listed = ListedIdentifiers();
    id = listed[data[0] % listed.size()];
    input = UpToNul(bytes);
  } else {
    id = UpToNul(bytes);
    input = id.size() < bytes.size() ? UpToNul(bytes.substr(id.size() + 1)) : std::string();
  }

  const CallResult first = CallAndCheck(kLinkedExports, id, input);
  // Nothing of a call outlives it but what the module read from its INI
  // file, so the same call gives the same result again.
  Require(CallAndCheck(kLinkedExports, id, input) == first, "the same call gave another result", id,
          input);
  if (id == "API2_FORMAT1") {
    Require(first.output == "'" + input + "'", "API2_FORMAT1 changed its input", id, input);
  }
  return 0;
}
