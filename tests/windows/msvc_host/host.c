/* A host as Visual Studio's tools build one, linked against the plug-in's
   import library (ZQWFormattingAPI.lib) rather than loading it at run time. It
   needs no C run-time: its own entry point, and only KERNEL32 and the plug-in
   called. Writes the count of functions and one converted date, each on a
   line, and exits with 0, or with 1 if a call fails. */
#include "ZQWFormattingAPI.h"

typedef void* Handle;
__declspec(dllimport) Handle __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(Handle file, const void* bytes, unsigned long count,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

#define STD_OUTPUT ((unsigned long)-11)

static int WriteLine(const char* text) {
  unsigned long length = 0;
  unsigned long written = 0;
  Handle output = GetStdHandle(STD_OUTPUT);
  while (text[length] != '\0') ++length;
  return WriteFile(output, text, length, &written, 0) && written == length &&
         WriteFile(output, "\n", 1, &written, 0);
}

static void WriteCount(int32_t count) {
  char digits[12];
  int at = (int)sizeof digits - 1;
  digits[at] = '\0';
  do {
    digits[--at] = (char)('0' + count % 10);
    count /= 10;
  } while (count > 0 && at > 0);
  WriteLine(digits + at);
}

void __cdecl HostEntry(void) {
  char* text = 0;
  int32_t error = 0;
  int failed = 0;
  WriteCount(GetNbFunction());
  if (FunctionCall("API_DATE_from_JJMMAA_BCD", "050312", &text, &error) != ZQW_STATUS_OK) {
    failed = 1;
  } else {
    failed = !WriteLine(text);
    FreeData(&text);
  }
  ExitProcess(failed ? 1u : 0u);
}
