// The gate that lets one thread at a time fill a value.

#include "module/fill_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#include <time.h>

#include "support/child_process_posix.h"
#endif

namespace zqw::platform {
namespace {

using namespace std::chrono_literals;

TEST(FillGate, IsFreeAgainOnceUnlockedAndTakenOnlyOnce) {
  FillGate gate;
  gate.lock();
  gate.unlock();
  ASSERT_TRUE(gate.try_lock());
  EXPECT_FALSE(gate.try_lock());
  gate.unlock();
  EXPECT_TRUE(gate.try_lock());
  gate.unlock();
}

TEST(FillGate, AWaiterTakesItWhenTheHolderEnds) {
  FillGate gate;
  gate.lock();
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    const std::lock_guard fillLock(gate);
    taken = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(taken) << "the gate was taken twice";
  gate.unlock();
  waiter.join();
  EXPECT_TRUE(taken);
}

#if !defined(_WIN32)
// A thread waiting for the gate sleeps: its CPU time stays far below the
// time it waits.
TEST(FillGate, AWaiterSleepsWhileTheHolderFills) {
  FillGate gate;
  gate.lock();
  std::thread waiter([&] { const std::lock_guard fillLock(gate); });
  clockid_t waiterClock{};
  ASSERT_EQ(pthread_getcpuclockid(waiter.native_handle(), &waiterClock), 0);
  std::this_thread::sleep_for(200ms);
  timespec used{};
  ASSERT_EQ(clock_gettime(waiterClock, &used), 0);
  gate.unlock();
  waiter.join();
  const auto usedTime = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
  EXPECT_LT(usedTime, 20ms) << "the waiter spun while the gate was held";
}

// A child forked while a thread of its parent holds the gate takes the gate
// at once: the holder did not come into the child.
TEST(FillGate, HeldInTheParentIsFreeInAForkedChild) {
  FillGate gate;
  gate.lock();
  const zqw::test::ChildEnd end = zqw::test::RunInChild(
      [&gate] {
        gate.lock();
        gate.unlock();
        return gate.try_lock() ? 0 : 1;
      },
      10s);
  gate.unlock();
  EXPECT_TRUE(end.Succeeded()) << end;
}
#endif

}  // namespace
}  // namespace zqw::platform
