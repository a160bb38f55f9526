// workers.h — a fixed set of drawing threads that share a job's parts with the caller.
//
//   render::Workers workers(4);   // the caller and three threads started once
//   workers.run(bands.size(), [&](std::size_t i) { compose(bands[i]); });   // returns when all are done
//
// The renderer draws the gauges that changed, and the panel composes its windows and the screen
// in bands of rows, on these threads. Only drawing from pictures and Drawn lists already made
// goes to them: the host, the gauge libraries and every cache the parts read stay with the
// caller's thread, which fills the caches before it hands out the parts.
//
// run() hands parts out in order of their index, each to the first thread free; the caller takes
// parts too. run_each() gives every thread one part of its own, by the thread's index, so that
// work laid out per thread finds what the thread drew last time still in its caches. With one thread (or one part) everything runs on the caller's thread. An exception
// thrown by a part is thrown again by run() once every part has ended. The threads end with the
// object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

// The default number of drawing threads: the machine's hardware threads, at most 8 (beyond that
// a frame's parts are too few and too short to gain).
int default_drawing_threads();

class Workers {
 public:
  // `threads` counts the caller: 1 starts none. Below 1 means default_drawing_threads().
  explicit Workers(int threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int threads() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls part(i) once for each i in [0, count) and returns when every call has returned. Not
  // to be called from inside a part.
  void run(std::size_t count, const std::function<void(std::size_t)>& part);
  // Calls part(t) once on each thread t in [0, threads()), the caller being 0, each thread
  // always the same one: what a thread drew last time is still in its caches.
  void run_each(const std::function<void(std::size_t)>& part);

  // Wakes the threads that sleep, so that a job posted soon finds them awake: a thread woken
  // from sleep starts tens of microseconds late.
  void wake();

 private:
  void work(std::stop_token stop, std::size_t index);
  void post(std::size_t count, const std::function<void(std::size_t)>& part, bool each);
  void wait_done();
  void take_parts();  // the caller's and every thread's share of the job; holds no lock

  std::mutex mutex_;
  std::condition_variable_any wake_;  // a job came, or the object ends
  std::condition_variable done_;      // the last thread left the job
  const std::function<void(std::size_t)>* part_ = nullptr;  // the job being run
  std::size_t count_ = 0;             // its parts
  bool each_ = false;                 // run_each(): one part per thread, by its index
  std::atomic<std::size_t> next_{0};  // the next part to hand out
  unsigned job_ = 0;                  // counts jobs, so that a thread takes each job once
  unsigned alarm_ = 0;                // counts wake() calls that found a thread asleep
  int asleep_ = 0;                    // threads waiting on wake_
  std::atomic<unsigned> posted_{0};   // job_, read without the lock by threads keeping awake
  std::atomic<int> busy_{0};          // threads not yet done with the job
  std::exception_ptr failure_;
  std::vector<std::jthread> threads_;
};

}  // namespace render
