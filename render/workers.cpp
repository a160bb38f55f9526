// workers.cpp — the drawing threads (see workers.h).
#include "render/workers.h"

#include <algorithm>
#include <chrono>

namespace render {

int default_drawing_threads() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hardware, 1u, 8u));
}

Workers::Workers(int threads) {
  if (threads < 1) threads = default_drawing_threads();
  threads_.reserve(static_cast<std::size_t>(threads - 1));
  for (int i = 1; i < threads; ++i) {
    threads_.emplace_back([this, i](std::stop_token stop) { work(stop, static_cast<std::size_t>(i)); });
  }
}

Workers::~Workers() {
  for (std::jthread& t : threads_) t.request_stop();
  wake_.notify_all();
  threads_.clear();  // joins
}

void Workers::take_parts() {
  for (;;) {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    try {
      (*part_)(i);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

namespace {

// How long a thread that finished its share of a job looks for the next one before it sleeps:
// a frame hands out its gauges, then its bands of rows, a few microseconds apart, and a thread
// woken from sleep starts tens of microseconds late.
constexpr std::chrono::microseconds KEEP_AWAKE{300};

void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

void Workers::work(std::stop_token stop, std::size_t index) {
  unsigned seen = 0, alarmed = 0;
  for (;;) {
    const auto until = std::chrono::steady_clock::now() + KEEP_AWAKE;
    unsigned posted = seen;
    while ((posted = posted_.load(std::memory_order_acquire)) == seen && !stop.stop_requested() &&
           std::chrono::steady_clock::now() < until) {
      for (int i = 0; i < 64; ++i) pause_briefly();
    }
    if (posted != seen) {
      // Seen awake: the job was written before it was posted, and stays as it is until every
      // thread is done with it, so it is read without the lock (seven threads taking the lock at
      // once would queue up for it, some asleep).
      seen = posted;
    } else {
      std::unique_lock lock(mutex_);
      ++asleep_;
      const bool woken = wake_.wait(lock, stop, [&] { return job_ != seen || alarm_ != alarmed; });
      --asleep_;
      if (!woken) return;  // stopped
      alarmed = alarm_;
      if (job_ == seen) continue;  // woken ahead of a job: look out for it awake
      seen = job_;
    }
    if (each_) {
      try {
        (*part_)(index);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    } else {
      take_parts();
    }
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard lock(mutex_);
      done_.notify_one();
    }
  }
}

void Workers::wake() {
  {
    std::lock_guard lock(mutex_);
    if (asleep_ == 0) return;
    ++alarm_;
  }
  wake_.notify_all();
}

void Workers::post(std::size_t count, const std::function<void(std::size_t)>& part, bool each) {
  {
    std::lock_guard lock(mutex_);
    part_ = &part;
    count_ = count;
    each_ = each;
    next_.store(0, std::memory_order_relaxed);
    failure_ = nullptr;
    busy_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
    ++job_;
    posted_.store(job_, std::memory_order_release);
  }
  wake_.notify_all();
}

void Workers::wait_done() {
  // The others are finishing their last parts: look until they have, then sleep.
  const auto until = std::chrono::steady_clock::now() + KEEP_AWAKE;
  while (busy_.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < 64; ++i) pause_briefly();
  }
  std::exception_ptr failure;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_.load(std::memory_order_acquire) == 0; });
    part_ = nullptr;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void Workers::run(std::size_t count, const std::function<void(std::size_t)>& part) {
  if (threads_.empty() || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) part(i);
    return;
  }
  post(count, part, false);
  take_parts();
  wait_done();
}

void Workers::run_each(const std::function<void(std::size_t)>& part) {
  if (threads_.empty()) {
    part(0);
    return;
  }
  post(0, part, true);
  std::exception_ptr own;
  try {
    part(0);
  } catch (...) {
    own = std::current_exception();
  }
  wait_done();
  if (own) std::rethrow_exception(own);
}

}  // namespace render
