#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
  // may keep state of its own. What it throws is thrown again where the item
  // is taken back.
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
      slots_.push_back({.item = std::move(item), .done = false, .failure = nullptr});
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
    if (wait) done_.wait(lock, [this] { return slots_.empty() || slots_.front().done; });
    if (slots_.empty() || !slots_.front().done) return nullptr;
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    --firstNotBegun_;
    lock.unlock();
    if (slot.failure) std::rethrow_exception(slot.failure);
    return std::move(slot.item);
  }

 private:
  struct Slot {
    std::unique_ptr<Item> item;
    bool done = false;
    std::exception_ptr failure;
  };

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
      handedOut_.wait(lock, [this] { return stopping_ || firstNotBegun_ < slots_.size(); });
      if (stopping_) return;
      // A deque keeps its other elements in place when one is added or
      // removed at an end, and a slot is removed only once done.
      Slot& slot = slots_[firstNotBegun_++];
      lock.unlock();
      std::exception_ptr failure;
      try {
        work_(thread, *slot.item);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      slot.failure = failure;
      slot.done = true;
      done_.notify_all();
    }
  }

  std::function<void(std::size_t, Item&)> work_;
  mutable std::mutex mutex_;
  std::condition_variable handedOut_;
  std::condition_variable done_;
  std::deque<Slot> slots_;         // handed out and not taken back, oldest first
  std::size_t firstNotBegun_ = 0;  // in slots_
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they stop before the rest goes
};

}  // namespace zqw::zqwfmt
