// The DLL's exports as the Windows loader resolves them: hosts that import by
// ordinal reach the same five functions as hosts that import by name.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

TEST(ExportOrdinals, EachOrdinalResolvesToTheFunctionOfItsName) {
  const HMODULE module = LoadLibraryA(BuiltLibraryPath().string().c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  const char* const kNamesInOrdinalOrder[] = {"FreeArray", "FreeData", "FunctionCall",
                                              "GetFunctionIDList", "GetNbFunction"};
  WORD ordinal = 0;
  for (const char* name : kNamesInOrdinalOrder) {
    ++ordinal;
    const FARPROC byName = GetProcAddress(module, name);
    EXPECT_NE(byName, nullptr) << name << " is not exported under its plain name";
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), byName)
        << "ordinal " << ordinal << " is not " << name;
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal + 1)), nullptr)
      << "more than five ordinals";
  FreeLibrary(module);
}

}  // namespace
}  // namespace zqw::test
