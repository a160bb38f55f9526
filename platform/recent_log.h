// recent_log.h — a record of the most recent entries, for what the host and the platform keep
// for inspection (sent events, window requests, element steps, the sound trace).
//
// A panel runs for hours: a pilot's session at 18 updates a second reaches a million updates
// in about fifteen hours, so nothing kept per update may grow with the number of updates. A
// RecentLog keeps the newest entries in a plain vector that its readers index and compare as
// before, and counts every entry ever added:
//
//   RecentLog<SentEvent> events;     // keeps at least the newest RecentLog::DEFAULT_CAPACITY
//   events.add({0x1015b, 0});
//   events.entries().back();         // the newest
//   events.total();                  // every entry since the start, dropped ones included
//
// Once the vector holds twice the capacity, the oldest entries are dropped so that the newest
// `capacity` remain: the vector always holds every one of the newest `capacity` entries (all of
// them, while fewer have been added) and never more than twice that. Dropping moves the kept
// entries down in one pass, so adding stays constant time on average and allocates nothing once
// the vector has reached its largest size. A capacity of 0 keeps nothing and only counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename T>
class RecentLog {
 public:
  static constexpr std::size_t DEFAULT_CAPACITY = 4096;

  explicit RecentLog(std::size_t capacity = DEFAULT_CAPACITY) : capacity_(capacity) {}

  void add(T entry) {
    ++total_;
    if (entries_.size() >= 2 * capacity_) [[unlikely]] {
      if (capacity_ == 0) return;
      drop_to(capacity_ - 1);
    }
    entries_.push_back(std::move(entry));
  }

  // The kept entries, oldest first.
  const std::vector<T>& entries() const { return entries_; }
  // Entries added since the start (clear() does not reset it).
  uint64_t total() const { return total_; }
  std::size_t capacity() const { return capacity_; }

  // A smaller capacity drops the oldest entries beyond it at once.
  void set_capacity(std::size_t capacity) {
    capacity_ = capacity;
    if (entries_.size() > capacity_) drop_to(capacity_);
  }

  void clear() { entries_.clear(); }

 private:
  // Keeps the newest `kept` entries.
  void drop_to(std::size_t kept) {
    entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(kept));
  }

  std::vector<T> entries_;
  std::size_t capacity_;
  uint64_t total_ = 0;
};
