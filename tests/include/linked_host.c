/* i686-w64-mingw32-gcc host.c -Iinclude -Llib -lZQWFormattingAPI, which links
   lib/libZQWFormattingAPI.dll.a; x86_64-w64-mingw32-gcc for 64-bit Windows. */
#include <stdio.h>

#include "ZQWFormattingAPI.h"

int main(void) {
  char* text = NULL;
  int32_t error = 0;
  int32_t status = FunctionCall("API_XX_XX", "FF64", &text, &error);
  if (status != ZQW_STATUS_OK) {
    fprintf(stderr, "refused: Status %d, ErrorCode %d\n", (int)status, (int)error);
    return 1;
  }
  printf("%s\n", text); /* 255.100 */
  FreeData(&text);
  return 0;
}
