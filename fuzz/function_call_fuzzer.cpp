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
// after the input text's NUL become the INI file beside the module, so that
// its label and templates come from the fuzzer's bytes (the dictionary holds
// the sections, keys and placeholders). A byte from 0xF0 up makes, besides,
// the calls with null pointers that the interface takes: its low four bits
// choose which of FunctionCall's pointers are null.
//
// The module's code is linked in, and every input starts from the state of a
// module just loaded (nothing read from an INI file yet) through the reset
// only the fuzz build has: no library is loaded for an input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ZQWFormattingAPI.h"
#include "api/module_reset_for_fuzzing.h"
#include "plugin_call.h"
#include "plugin_library.h"
#include "staged_library.h"
#include "support/find_ini_value.h"

namespace {

constexpr std::uint8_t kFirstWithIni = 0x80;
constexpr std::uint8_t kFirstFreeIdentifier = 0xC0;
constexpr std::uint8_t kFirstWithNulls = 0xF0;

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

// A folder of its own for the INI file, made once and removed at exit; the
// module is taken to lie in it when an input brings an INI file, and in a
// folder that is not there otherwise. In memory (/dev/shm) where the system
// has such a folder: writing the file over again for every input costs
// several times the rest of the input on a disk's file system.
class StagingFolder {
 public:
  StagingFolder() {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm", error)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "zqw-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("broken: no folder for the INI file");
      std::abort();
    }
    path_ = pattern;
  }
  ~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& IniFolder() {
  static const StagingFolder folder;
  return folder.path();
}

void StartModuleBeside(const std::filesystem::path& folder) {
  zqw::ResetModuleForFuzzing((folder / zqw::host::LibraryFileName()).string());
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
  zqw::host::WriteIniBeside(IniFolder(), ini);
  StartModuleBeside(IniFolder());
  const CallResult first = CallAndCheck(kLinkedExports, id, input);
  Require(CallAndCheck(kLinkedExports, id, input) == first, "the same call gave another result", id,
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

// The calls with null pointers that the interface takes: FunctionCall with
// the pointers `nulls` chooses null, if any (bit 0 the identifier, 1 the input, 2 the
// output, 3 the ErrorCode) fails and writes nothing but the ErrorCode -2, if
// it has one; the list and release functions with a null pointer write and
// release nothing.
void CallWithNulls(unsigned nulls, const std::string& id, const std::string& input) {
  constexpr std::int32_t kUnwritten = -100;
  char sentinel = 0;
  if (nulls != 0) {
    char* output = &sentinel;
    std::int32_t error = kUnwritten;
    std::int32_t* const errorCode = (nulls & 8) != 0 ? nullptr : &error;
    const std::int32_t status = FunctionCall((nulls & 1) != 0 ? nullptr : id.c_str(),
                                             (nulls & 2) != 0 ? nullptr : input.c_str(),
                                             (nulls & 4) != 0 ? nullptr : &output, errorCode);
    Require(status == ZQW_STATUS_FAILURE, "a call with a null pointer did not give Status 2", id,
            input);
    Require(output == &sentinel, "a call with a null pointer wrote the output", id, input);
    Require(error == (errorCode != nullptr ? ZQW_ERROR_NULL_ARGUMENT : kUnwritten),
            "a call with a null pointer wrote another ErrorCode than -2", id, input);
  }

  char** list = reinterpret_cast<char**>(&sentinel);
  std::int32_t count = kUnwritten;
  GetFunctionIDList(&list, nullptr);
  GetFunctionIDList(nullptr, &count);
  Require(list == reinterpret_cast<char**>(&sentinel) && count == kUnwritten,
          "GetFunctionIDList with a null pointer wrote", id, input);
  FreeArray(nullptr, 12);
  char** noList = nullptr;
  FreeArray(&noList, 12);
  Require(noList == nullptr, "FreeArray of a null list wrote", id, input);
  FreeData(nullptr);
  char* noOutput = nullptr;
  FreeData(&noOutput);
  Require(noOutput == nullptr, "FreeData of a null output wrote", id, input);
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

  StartModuleBeside(IniFolder() / "absent");
  const CallResult first = CallAndCheck(kLinkedExports, id, input);
  // Nothing of a call outlives it but what the module read from its INI
  // file, so the same call gives the same result again.
  Require(CallAndCheck(kLinkedExports, id, input) == first, "the same call gave another result", id,
          input);
  if (id == "API2_FORMAT1") {
    Require(first.output == "'" + input + "'", "API2_FORMAT1 changed its input", id, input);
  }
  if (data[0] >= kFirstWithNulls) CallWithNulls(data[0] & 0x0Fu, id, input);
  return 0;
}
