// Items made in parallel and used in order: worker threads make items ahead
// while the calling thread uses the earlier ones.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/util/parallel_map.hpp"

namespace scrivex_core::util {

// Calls use(i, make(i)) for i = 0 .. count - 1, in that order, on the calling
// thread, while up to `workers` threads started for this call run make() on
// the items after it, at most `window` items ahead of the one in use. With
// one worker or one item everything runs on the calling thread. make must
// not touch shared mutable state; use may change what make(i) reads only for
// items already used. An exception from make or use stops the workers, which
// are joined before it is rethrown. The threads are joined before return.
template <class Make, class Use>
void ordered_pipeline(std::size_t count, Make&& make, Use&& use, std::size_t window,
                      std::size_t workers = default_parallelism()) {
  using Item = std::invoke_result_t<Make&, std::size_t>;
  if (workers <= 1 || count <= 1 || window == 0) {
    for (std::size_t i = 0; i < count; ++i) use(i, make(i));
    return;
  }
  std::mutex mutex;
  std::condition_variable made_one;    // an item is ready, or the run stopped
  std::condition_variable room_ahead;  // an item was used, or the run stopped
  std::vector<std::optional<Item>> items(count);
  std::size_t next_to_make = 0;
  std::size_t in_use = 0;  // items before this one are used
  bool stopped = false;
  std::exception_ptr failure;

  auto stop = [&](std::exception_ptr error) {
    {
      std::lock_guard lock(mutex);
      if (!failure) failure = error;
      stopped = true;
    }
    made_one.notify_all();
    room_ahead.notify_all();
  };
  // Everything a worker does is inside the try: an exception leaving a
  // thread's function would end the process.
  auto work = [&] {
    try {
      for (;;) {
        std::size_t i = 0;
        {
          std::unique_lock lock(mutex);
          room_ahead.wait(lock,
                          [&] { return stopped || next_to_make >= count || next_to_make < in_use + window; });
          if (stopped || next_to_make >= count) return;
          i = next_to_make++;
        }
        Item item = make(i);
        {
          std::lock_guard lock(mutex);
          items[i].emplace(std::move(item));
        }
        made_one.notify_all();
      }
    } catch (...) {
      stop(std::current_exception());
    }
  };

  std::vector<std::jthread> threads;
  // Declared after the threads, so it runs before they are joined: a use()
  // that throws stops the workers instead of leaving them waiting.
  struct StopOnExit {
    decltype(stop)& stop_run;
    ~StopOnExit() { stop_run(nullptr); }
  } stop_on_exit{stop};
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);

  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Item> item;
    {
      std::unique_lock lock(mutex);
      made_one.wait(lock, [&] { return stopped || items[i].has_value(); });
      if (!items[i]) break;  // a worker failed
      item = std::move(items[i]);
      items[i].reset();
      in_use = i + 1;
    }
    room_ahead.notify_all();
    use(i, std::move(*item));
  }
  stop(nullptr);
  for (std::jthread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace scrivex_core::util
