#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace zqw::test {

// Runs body(i) for i from 0 to `count` - 1, each on a thread of its own, all
// released at the same moment so that their first calls race; returns once
// every thread has ended. The threads wait for the start by spinning on a
// flag rather than on a std::latch, whose wake-up the Windows build's C++
// library can miss, leaving a thread asleep for ever.
template <typename Body>
void RunTogether(std::size_t count, const Body& body) {
  std::atomic<bool> start{false};
  std::vector<std::jthread> threads;
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([&start, &body, i] {
      while (!start.load(std::memory_order_acquire)) std::this_thread::yield();
      body(i);
    });
  }
  start.store(true, std::memory_order_release);
}  // the threads join here

}  // namespace zqw::test
