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

// More only contend for the lock of the folder they write in.
constexpr std::size_t kMostWorkers = 4;
constexpr std::size_t kStackBytes = std::size_t{256} << 10;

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
    for (pthread_t worker : workers_) {
      pthread_join(worker, nullptr);
    }
  }

  void start(std::function<void()> job) override {
    if (!started_) {
      start_workers();
    }
    if (workers_.empty()) {
      job();  // no thread could be made: the job runs here, as without workers
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }
  std::size_t width() const override {
    return started_ ? std::max<std::size_t>(workers_.size(), 1) : width_;
  }

 private:
  // Threads inherit the signal mask: made with every signal held, they never run a signal
  // handler, which then always runs on the main thread, where the run's state is whole.
  // Their stacks are small (a job makes one file), so that they cost little address space.
  void start_workers() {
    started_ = true;
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    for (std::size_t i = 0; i < width_; ++i) {
      pthread_t thread;
      if (pthread_create(&thread, &attributes, &ThreadPool::work_on, this) != 0) {
        break;  // fewer workers, or none: the jobs still run
      }
      workers_.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  }

  static void* work_on(void* pool) {
    static_cast<ThreadPool*>(pool)->work();
    return nullptr;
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
  bool started_ = false;
  std::vector<pthread_t> workers_;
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
