// Leaves a critical section that it never entered and exits with 0: wine
// reports that only on its err:sync channel, which the tests' emulator
// watches, so this program's test passes only if the emulator fails it.

#include <windows.h>

int main() {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
  return 0;
}
