#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "process_holdings.h"

namespace zqw::test {
namespace {

unsigned long NextThreadKey() {
  pthread_key_t key{};
  if (pthread_key_create(&key, nullptr) != 0) return static_cast<unsigned long>(-1);
  pthread_key_delete(key);
  return key;
}

// The C heap's bytes in use, the chunks it maps on its own for large blocks
// included: the loader's records and whatever the module allocates live there.
std::size_t HeapBytesInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

unsigned long NextFileDescriptor() {
  const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return static_cast<unsigned long>(-1);
  ::close(descriptor);
  return static_cast<unsigned long>(descriptor);
}

// Under a sanitizer, whose allocator maps regions of its own as it sees fit
// (and whose heap the C library's figures do not see): 0.
std::size_t Mappings() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return 0;
#else
  std::ifstream maps("/proc/self/maps");
  std::size_t count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
#endif
}

}  // namespace

ProcessHoldings ProbeProcessHoldings() {
  return {NextThreadKey(), HeapBytesInUse(), NextFileDescriptor(), Mappings()};
}

}  // namespace zqw::test
