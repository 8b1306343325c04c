/*
 * Pushes each record onto a lock-free list before it first keeps something, then detaches the
 * whole list at unload and releases it newest first.
 */
#include "released_at_unload.h"

namespace zqw::platform {
namespace {

constinit std::atomic<ReleasedAtUnload*> listed{nullptr};

}  // namespace

void ReleasedAtUnload::ReleaseAtUnload() noexcept {
  // Listing the head record twice would point its next_ at itself.
  if (listed_) return;
  listed_ = true;
  next_ = listed.load(std::memory_order_relaxed);
  // A failed exchange reloads next_ with the current head, so the retry needs no body.
  while (!listed.compare_exchange_weak(next_, this, std::memory_order_release,
                                       std::memory_order_relaxed)) {
  }
}

void ReleaseEverythingKept() noexcept {
  ReleasedAtUnload* record = listed.exchange(nullptr, std::memory_order_acquire);
  while (record != nullptr) {
    ReleasedAtUnload* const next = record->next_;
    record->release_(*record);
    record->next_ = nullptr;
    record->listed_ = false;
    record = next;
  }
}

}  // namespace zqw::platform
