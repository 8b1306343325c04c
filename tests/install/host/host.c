/* A host in C: loads the plug-in from the current folder, formats two dates
   (the first with a month out of range, which shows the INI file's label) and
   prints them, one a line. Exits with 1 if the plug-in or a call fails. */
#include <stdio.h>

#include "ZQWFormattingAPI.h"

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

typedef int32_t(ZQW_CALL* FunctionCallFn)(const char*, const char*, char**, int32_t*);
typedef void(ZQW_CALL* FreeDataFn)(char**);

int main(void) {
  static const char* const kInputs[] = {"051312", "050312"};
  Plugin plugin = LoadPlugin();
  if (plugin == NULL) {
    fprintf(stderr, "the plug-in cannot be loaded\n");
    return 1;
  }
  FunctionCallFn functionCall = (FunctionCallFn)(intptr_t)Resolve(plugin, "FunctionCall");
  FreeDataFn freeData = (FreeDataFn)(intptr_t)Resolve(plugin, "FreeData");
  int failed = functionCall == NULL || freeData == NULL;
  for (size_t i = 0; !failed && i < sizeof kInputs / sizeof kInputs[0]; ++i) {
    char* text = NULL;
    int32_t error = 0;
    if (functionCall("API_DATE_from_JJMMAA_BCD", kInputs[i], &text, &error) != ZQW_STATUS_OK) {
      fprintf(stderr, "%s refused, ErrorCode %d\n", kInputs[i], (int)error);
      failed = 1;
    } else {
      printf("%s\n", text);
      freeData(&text);
    }
  }
  UnloadPlugin(plugin);
  return failed;
}
