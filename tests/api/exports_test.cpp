// The C interface as a host sees it: the library loaded at run time and its
// five functions called by the rules of the header.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "function_catalogue.h"
#include "plugin_library.h"
#include "support/block_size.h"
#include "support/guarded_page.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library_ = new host::PluginLibrary(BuiltLibraryPath()); }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  const host::PluginApi& api() const { return library_->api(); }

  std::vector<std::string> ListIdentifiers() const {
    const host::IdentifierList list = host::FetchIdentifierList(api());
    EXPECT_TRUE(list.handedOut);
    EXPECT_TRUE(list.pointerCleared);
    return list.identifiers;
  }

  static host::PluginLibrary* library_;
};

host::PluginLibrary* Exports::library_ = nullptr;

TEST_F(Exports, EachListIsAFreshCopy) {
  char** first = nullptr;
  char** second = nullptr;
  std::int32_t firstCount = 0;
  std::int32_t secondCount = 0;
  api().getFunctionIdList(&first, &firstCount);
  api().getFunctionIdList(&second, &secondCount);
  ASSERT_EQ(firstCount, secondCount);
  for (std::int32_t i = 0; i < firstCount; ++i) {
    EXPECT_NE(first[i], second[i]);
    EXPECT_STREQ(first[i], second[i]);
  }
  api().freeArray(&first, firstCount);
  api().freeArray(&second, secondCount);
}

TEST_F(Exports, EveryListedIdentifierIsCallable) {
  for (const auto& id : ListIdentifiers()) {
    char* output = nullptr;
    std::int32_t error = 12345;
    const auto status = api().functionCall(id.c_str(), "", &output, &error);
    EXPECT_NE(status, ZQW_STATUS_UNKNOWN_FUNCTION) << id;
    if (status == ZQW_STATUS_OK) api().freeData(&output);
  }
}

TEST_F(Exports, GetFunctionIdListWithANullPointerWritesNothing) {
  char** list = reinterpret_cast<char**>(&list);
  std::int32_t count = -7;
  api().getFunctionIdList(&list, nullptr);
  EXPECT_EQ(list, reinterpret_cast<char**>(&list));
  api().getFunctionIdList(nullptr, &count);
  EXPECT_EQ(count, -7);
}

TEST_F(Exports, FreeArrayReleasesTheFirstCountEntriesAndClearsTheList) {
  // Any count releases the array and nulls the list pointer. A count larger
  // than the list stops at its end. The entries behind a smaller count stay
  // allocated and as they were (read here: had they been released, the
  // sanitizers would see it, and the allocator would have written over
  // them), until FreeData releases them one by one.
  const std::vector<std::string> identifiers = ListIdentifiers();
  const auto listed = static_cast<std::int32_t>(identifiers.size());
  ASSERT_EQ(listed, api().getNbFunction());
  for (const std::int32_t count : {listed, 1000, listed - 1, 1, 0, -1}) {
    char** list = nullptr;
    std::int32_t received = 0;
    api().getFunctionIdList(&list, &received);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(received, listed);
    std::vector<char*> entries(list, list + listed);
    api().freeArray(&list, count);
    EXPECT_EQ(list, nullptr) << "count " << count;
    for (std::int32_t i = std::max(count, 0); i < listed; ++i) {
      const auto entry = static_cast<std::size_t>(i);
      EXPECT_EQ(entries[entry], identifiers[entry]) << "count " << count;
      api().freeData(&entries[entry]);
    }
  }
  api().freeArray(nullptr, 3);
  char** none = nullptr;
  api().freeArray(&none, 3);
  EXPECT_EQ(none, nullptr);
}

// The list holds one entry more than its count: a null one after its last
// text, where FreeArray stops when a host passes too large a count. The list
// is asked for right after the plug-in released a buffer of its own of the
// array's size, holding no null pointer, which the heap hands out again as a
// rule: a null entry there is one the plug-in wrote, not a fresh heap's zeros.
TEST_F(Exports, ListEndsWithANullEntryAfterItsLastText) {
  const std::int32_t listed = api().getNbFunction();
  const std::size_t arrayBytes = static_cast<std::size_t>(listed + 1) * sizeof(char*);
  // API2_FORMAT1 hands out its input between apostrophes, and a NUL.
  const std::string input(arrayBytes - 3, 'x');
  char* buffer = nullptr;
  std::int32_t error = 12345;
  ASSERT_EQ(api().functionCall("API2_FORMAT1", input.c_str(), &buffer, &error), ZQW_STATUS_OK);
  api().freeData(&buffer);

  char** list = nullptr;
  std::int32_t received = 0;
  api().getFunctionIdList(&list, &received);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(received, listed);
  EXPECT_EQ(list[received], nullptr);
  api().freeArray(&list, received);
}

TEST_F(Exports, FunctionCallChecksItsPointersInOrder) {
  char* output = nullptr;
  std::int32_t error = 12345;
  EXPECT_EQ(api().functionCall("API2_FORMAT1", "abc", nullptr, &error), ZQW_STATUS_FAILURE);
  EXPECT_EQ(error, ZQW_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(api().functionCall("API2_FORMAT1", "abc", nullptr, nullptr), ZQW_STATUS_FAILURE);

  char untouched = 0;
  output = &untouched;
  EXPECT_EQ(api().functionCall("API2_FORMAT1", "abc", &output, nullptr), ZQW_STATUS_FAILURE);
  EXPECT_EQ(output, &untouched);

  for (const auto& [id, input] : {std::pair<const char*, const char*>{nullptr, "abc"},
                                  {"API2_FORMAT1", nullptr},
                                  {nullptr, nullptr}}) {
    error = 12345;
    EXPECT_EQ(api().functionCall(id, input, &output, &error), ZQW_STATUS_FAILURE);
    EXPECT_EQ(error, ZQW_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(output, &untouched);
  }
}

// An identifier is looked up by bytes counted from its end, and compared a
// word at a time: a text shorter than any identifier must be refused before
// either, or they read outside it. Each short text lies once at the start of
// a page that follows one that cannot be read, and once at its end, its NUL
// the last byte before another: a read outside the text crashes in every
// build.
TEST_F(Exports, ShortIdentifiersAreReadNoFurtherThanThemselves) {
  const GuardedPage page;
  for (const std::string_view id : {"", "A", "AP", "API", "API_", "API2_", "XX_XX"}) {
    for (char* const text : {page.begin(), page.end() - (id.size() + 1)}) {
      std::memcpy(text, id.data(), id.size());
      text[id.size()] = '\0';
      char* output = nullptr;
      std::int32_t error = 12345;
      EXPECT_EQ(api().functionCall(text, "0A0B", &output, &error), ZQW_STATUS_UNKNOWN_FUNCTION)
          << '"' << id << '"';
      EXPECT_EQ(error, ZQW_ERROR_UNKNOWN_FUNCTION) << '"' << id << '"';
    }
  }
}

TEST_F(Exports, OutputBufferIsTheTextAndItsNul) {
  // Outputs around the room that an output text has inside it, and far beyond it.
  for (const std::string& input :
       std::vector<std::string>{"abc", "", "a'b", std::string(253, 'x'), std::string(254, 'x'),
                                std::string(255, 'x'), std::string(100000, 'x')}) {
    char* output = nullptr;
    std::int32_t error = 12345;
    ASSERT_EQ(api().functionCall("API2_FORMAT1", input.c_str(), &output, &error), ZQW_STATUS_OK);
    EXPECT_EQ(error, ZQW_ERROR_NONE);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(std::strlen(output), input.size() + 2);
    EXPECT_EQ(std::string(output), "'" + input + "'");
    api().freeData(&output);
  }
}

// What the plug-in may hand out beyond a text and its NUL: the spare room its
// output text keeps (64 characters) and the C run-time's rounding of a block.
std::size_t MostBufferSize(std::size_t length) {
  constexpr std::size_t kMostSpareRoom = 64;
  const std::size_t asked = length + 1 + kMostSpareRoom;
  return asked + AllocatorRounding(asked);
}

// Codes of `pairs` symbols, each pair "1F", and their symbols.
std::string InjectorInput(std::size_t pairs) {
  std::string input;
  for (std::size_t i = 0; i < pairs; ++i) input += "1F";
  return input;
}

// Every output is one buffer of about its length: short outputs, those around
// the few hundred characters that an output text once held inside itself,
// and those of 64 KiB and 1 MiB, which the allocator maps on their own.
TEST_F(Exports, EachBufferHoldsItsTextWithLittleRoomBeyond) {
  struct Output {
    std::string id;
    std::string input;
    std::string expected;
  };
  std::vector<Output> outputs{
      {"API_XX_XX", "0A0B", "10.11"},
      {"API_CD_XXXX", "01020304", "CD 1234"},
      {"API_DATE_from_JJMMAA_BCD", "050312", "05 / 03 / 2012"},
      {"API_MIN_SEC_2OCTETS", "0E10", "60:00"},
      {"API_CODE_INJECTEUR", "0102030A1F", "123AZ"},
  };
  for (const std::size_t length : {0u, 1u, 253u, 254u, 255u, 256u, 1000u, 65'536u, 1u << 20}) {
    const std::string input(length, 'x');
    outputs.push_back({"API2_FORMAT1", input, "'" + input + "'"});
  }
  for (const std::size_t pairs : {1u, 255u, 256u, 257u, 512u, 32'768u, 1u << 19}) {
    outputs.push_back({"API_CODE_INJECTEUR", InjectorInput(pairs), std::string(pairs, 'Z')});
  }
  for (const Output& row : outputs) {
    char* output = nullptr;
    std::int32_t error = 12345;
    ASSERT_EQ(api().functionCall(row.id.c_str(), row.input.c_str(), &output, &error), ZQW_STATUS_OK)
        << row.id << " of " << row.input.size() << " characters";
    EXPECT_EQ(error, ZQW_ERROR_NONE);
    ASSERT_NE(output, nullptr);
    const std::size_t length = row.expected.size();
    EXPECT_EQ(std::string_view(output, length + 1),
              std::string_view(row.expected.c_str(), length + 1))
        << row.id << " of " << row.input.size() << " characters";
    EXPECT_GE(BlockSize(output), length + 1) << row.id << " of " << row.input.size();
    EXPECT_LE(BlockSize(output), MostBufferSize(length)) << row.id << " of " << row.input.size();
    api().freeData(&output);
  }
}

// The functions that take inputs of one length, with that length.
struct FixedLength {
  const char* id;
  std::size_t length;
};
std::vector<FixedLength> FixedLengths() {
  std::vector<FixedLength> functions;
  for (const catalogue::Function& function : catalogue::kFunctions) {
    if (const auto length = function.FixedLength())
      functions.push_back({function.id.data(), *length});
  }
  return functions;
}

TEST_F(Exports, AMebibyteInputToAFunctionOfOneLengthIsRefusedForItsLength) {
  const std::string input(std::size_t{1} << 20, '0');
  for (const FixedLength& function : FixedLengths()) {
    EXPECT_EQ(CallThrough(api(), function.id, input), Refused(ZQW_ERROR_BAD_LENGTH)) << function.id;
  }
}

// A function of one length looks at most one character past it: a text one
// character longer, with no NUL before an unreadable page, is refused.
TEST_F(Exports, AFunctionOfOneLengthReadsAtMostOneCharacterPastIt) {
  // Characters up to a page that cannot be read, with no NUL among them: a
  // function that reads past the ones it is given makes the process fault.
  const GuardedPage page;
  std::memset(page.begin(), '0', static_cast<std::size_t>(page.end() - page.begin()));
  for (const FixedLength& function : FixedLengths()) {
    char* output = nullptr;
    std::int32_t error = 12345;
    EXPECT_EQ(api().functionCall(function.id, page.end() - (function.length + 1), &output, &error),
              ZQW_STATUS_FAILURE)
        << function.id;
    EXPECT_EQ(error, ZQW_ERROR_BAD_LENGTH) << function.id;
    EXPECT_EQ(output, nullptr) << function.id;
  }
  // An identifier that is not registered: its input is not looked at.
  char* output = nullptr;
  std::int32_t error = 12345;
  EXPECT_EQ(api().functionCall("API_XX_XY", page.end(), &output, &error),
            ZQW_STATUS_UNKNOWN_FUNCTION);
  EXPECT_EQ(error, ZQW_ERROR_UNKNOWN_FUNCTION);
}

TEST_F(Exports, UnknownIdentifiersAreRefusedWithoutOutput) {
  StagedPlugin plugin;
  for (const char* id : {"api2_format1", "API2_FORMAT1 ", " API2_FORMAT1", "API2_FORMAT", "", "API",
                         "API_XX_XX ", "api_xx_xx", "API2_FORMAT1\n"}) {
    EXPECT_EQ(plugin.Call(id, "abc"), Unknown()) << '"' << id << '"';
  }
}

TEST_F(Exports, FreeDataIgnoresNullPointers) {
  api().freeData(nullptr);
  char* none = nullptr;
  api().freeData(&none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace zqw::test
