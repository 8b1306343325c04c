#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zqw::zqwfmt {

// Items of work done by a fixed set of threads, several at once, and taken
// back in the order they were handed out, whichever finished first.
template <typename Item>
class InOrderWorkers {
 public:
  // Runs `work(thread, item)` on the threads, numbered from 0, so that each
  // may keep state of its own. What it throws is thrown again, as a
  // std::runtime_error with the same text, where the item is taken back.
  InOrderWorkers(std::size_t threads, std::function<void(std::size_t, Item&)> work)
      : work_(std::move(work)) {
    try {
      threads_.reserve(threads);
      for (std::size_t index = 0; index < threads; ++index) {
        threads_.emplace_back([this, index] { Serve(index); });
      }
    } catch (...) {
      // std::system_error when the system starts no more threads.
      Stop();
      throw;
    }
  }

  // Items not taken back are dropped, once their work, if begun, is done.
  ~InOrderWorkers() { Stop(); }

  InOrderWorkers(const InOrderWorkers&) = delete;
  InOrderWorkers& operator=(const InOrderWorkers&) = delete;

  void HandOut(std::unique_ptr<Item> item) {
    {
      const std::lock_guard lock(mutex_);
      slots_.push_back({.item = std::move(item), .done = false, .failure = {}});
      if (firstNotBegun_ == slots_.end()) firstNotBegun_ = std::prev(slots_.end());
    }
    handedOut_.notify_one();
  }

  // How many items were handed out and not taken back.
  std::size_t outstanding() const {
    const std::lock_guard lock(mutex_);
    return slots_.size();
  }

  // The oldest item not taken back, once its work is done: waits for it, or
  // with `wait` false returns null unless it is done already; null when none
  // is outstanding.
  std::unique_ptr<Item> TakeBackOldest(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) Await(done_, lock, [this] { return slots_.empty() || slots_.front().done; });
    if (slots_.empty() || !slots_.front().done) return nullptr;
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    lock.unlock();
    if (slot.failure) throw std::runtime_error(*slot.failure);
    return std::move(slot.item);
  }

 private:
  struct Slot {
    std::unique_ptr<Item> item;
    bool done = false;
    // What the work threw. Not a std::exception_ptr, whose copies and
    // releases are libstdc++ symbols newer than the oldest platforms have.
    std::optional<std::string> failure;
  };

  // Waits until `ready()`, a second at most at a time: the wait without a
  // limit is a libstdc++ symbol of GCC 12, newer than the oldest platforms
  // have, where a limited one is made of the C library's calls.
  template <typename Ready>
  static void Await(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                    Ready ready) {
    while (!ready()) static_cast<void>(condition.wait_for(lock, std::chrono::seconds(1)));
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    handedOut_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void Serve(std::size_t thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Await(handedOut_, lock, [this] { return stopping_ || firstNotBegun_ != slots_.end(); });
      if (stopping_) return;
      // A list keeps its other elements in place when one is added or
      // removed, and a slot is removed only once done.
      Slot& slot = *firstNotBegun_++;
      lock.unlock();
      std::optional<std::string> failure;
      try {
        work_(thread, *slot.item);
      } catch (const std::exception& thrown) {
        failure = thrown.what();
      } catch (...) {
        failure = "unknown failure";
      }
      lock.lock();
      slot.failure = std::move(failure);
      slot.done = true;
      done_.notify_all();
    }
  }

  std::function<void(std::size_t, Item&)> work_;
  mutable std::mutex mutex_;
  std::condition_variable handedOut_;
  std::condition_variable done_;
  // Handed out and not taken back, oldest first. Not a std::deque, whose
  // growth calls a libstdc++ symbol newer than the oldest platforms have.
  std::list<Slot> slots_;
  typename std::list<Slot>::iterator firstNotBegun_ = slots_.end();
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they stop before the rest goes
};

}  // namespace zqw::zqwfmt
