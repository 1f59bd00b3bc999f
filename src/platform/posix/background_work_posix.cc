// Worker threads for verdanix-disk's file writes: the kernel's work of making files runs
// on several cores while the run reads and lists the next disk.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/background_work.h"

namespace verdanix {
namespace {

constexpr std::size_t kMostWorkers = 4;

class ThreadPool final : public BackgroundWork {
 public:
  ThreadPool()
      : width_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMostWorkers)) {}
  ~ThreadPool() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
      worker.join();
    }
  }

  void start(std::function<void()> job) override {
    if (workers_.empty()) {
      start_workers();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }
  std::size_t width() const override { return width_; }

 private:
  // Threads inherit the signal mask: made with every signal held, they never run a signal
  // handler, which then always runs on the main thread, where the run's state is whole.
  void start_workers() {
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    for (std::size_t i = 0; i < width_; ++i) {
      workers_.emplace_back([this] { work(); });
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  }

  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) {
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  const std::size_t width_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
};

}  // namespace

std::unique_ptr<BackgroundWork> make_background_work() {
  return std::make_unique<ThreadPool>();
}

}  // namespace verdanix
