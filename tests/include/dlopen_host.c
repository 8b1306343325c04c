/* A Linux host that loads the plug-in beside its own executable, as the
   manual's Windows host does. ISO C has no conversion from dlsym's void* to
   a function pointer, so each address is copied into one. */
#define _POSIX_C_SOURCE 200112L /* readlink */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "ZQWFormattingAPI.h"

static const char kPluginName[] = "ZQWFormattingAPI.so";

/* The plug-in's path in `path`: this executable's folder, then its name. */
static int PluginBesideExecutable(char* path, size_t size) {
  ssize_t length = readlink("/proc/self/exe", path, size);
  char* name;
  if (length <= 0 || (size_t)length >= size) return 0;
  path[length] = '\0';
  name = strrchr(path, '/');
  if (name == NULL || (size_t)(name + 1 - path) + sizeof kPluginName > size) return 0;
  memcpy(name + 1, kPluginName, sizeof kPluginName);
  return 1;
}

/* dlsym's address of `name`, copied into the function pointer at `function`. */
static int Resolve(void* plugin, const char* name, void* function, size_t size) {
  void* address = dlsym(plugin, name);
  if (address == NULL) {
    fprintf(stderr, "%s: %s\n", name, dlerror());
    return 0;
  }
  memcpy(function, &address, size);
  return 1;
}

int main(void) {
  char path[4096];
  void* plugin;
  ZQWFunctionCallFn functionCall;
  ZQWFreeDataFn freeData;
  char* text = NULL;
  int32_t error = 0;
  int32_t status;

  if (!PluginBesideExecutable(path, sizeof path)) {
    fprintf(stderr, "this executable's folder is not known\n");
    return 1;
  }
  plugin = dlopen(path, RTLD_NOW);
  if (plugin == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (!Resolve(plugin, "FunctionCall", &functionCall, sizeof functionCall) ||
      !Resolve(plugin, "FreeData", &freeData, sizeof freeData)) {
    dlclose(plugin);
    return 1;
  }
  status = functionCall("API_DATE_from_JJMMAA_BCD", "050312", &text, &error);
  if (status == ZQW_STATUS_OK) {
    printf("%s\n", text); /* 05 / 03 / 2012 */
    freeData(&text);
  } else {
    fprintf(stderr, "refused: Status %d, ErrorCode %d\n", (int)status, (int)error);
  }
  dlclose(plugin);
  return status == ZQW_STATUS_OK ? 0 : 1;
}
