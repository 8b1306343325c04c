/* A host in C: formats two dates (the first with a month out of range, which
   shows the INI file's label) and prints them, one a line. Built two ways: by
   default it loads the plug-in from the current folder at run time; with
   ZQW_LINKED_HOST defined it is linked against the plug-in (on Windows, its
   import library) and calls the header's functions. Exits with 1 if the
   plug-in or a call fails. */
#include <stdio.h>

#include "ZQWFormattingAPI.h"

static int PrintDates(ZQWFunctionCallFn functionCall, ZQWFreeDataFn freeData) {
  static const char* const kInputs[] = {"051312", "050312"};
  if (functionCall == NULL || freeData == NULL) return 1;
  for (size_t i = 0; i < sizeof kInputs / sizeof kInputs[0]; ++i) {
    char* text = NULL;
    int32_t error = 0;
    if (functionCall("API_DATE_from_JJMMAA_BCD", kInputs[i], &text, &error) != ZQW_STATUS_OK) {
      fprintf(stderr, "%s refused, ErrorCode %d\n", kInputs[i], (int)error);
      return 1;
    }
    printf("%s\n", text);
    freeData(&text);
  }
  return 0;
}

#if defined(ZQW_LINKED_HOST)
int main(void) {
  return PrintDates(FunctionCall, FreeData);
}
#else
#if defined(_WIN32)
#include <windows.h>
typedef HMODULE Plugin;
static Plugin LoadPlugin(void) {
  return LoadLibraryA("ZQWFormattingAPI.dll");
}
static void* Resolve(Plugin plugin, const char* name) {
  return (void*)(intptr_t)GetProcAddress(plugin, name);
}
static void UnloadPlugin(Plugin plugin) {
  FreeLibrary(plugin);
}
#else
#include <dlfcn.h>
typedef void* Plugin;
static Plugin LoadPlugin(void) {
  return dlopen("./ZQWFormattingAPI.so", RTLD_NOW | RTLD_LOCAL);
}
static void* Resolve(Plugin plugin, const char* name) {
  return dlsym(plugin, name);
}
static void UnloadPlugin(Plugin plugin) {
  dlclose(plugin);
}
#endif

int main(void) {
  Plugin plugin = LoadPlugin();
  if (plugin == NULL) {
    fprintf(stderr, "the plug-in cannot be loaded\n");
    return 1;
  }
  const int failed = PrintDates((ZQWFunctionCallFn)(intptr_t)Resolve(plugin, "FunctionCall"),
                                (ZQWFreeDataFn)(intptr_t)Resolve(plugin, "FreeData"));
  UnloadPlugin(plugin);
  return failed;
}
#endif
