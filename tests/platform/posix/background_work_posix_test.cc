// The worker threads: every job runs, several at once, and none ever takes a signal, so the
// signal handlers always run on the main thread.
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/background_work.h"

namespace verdanix {
namespace {

TEST(BackgroundWork, EveryJobRunsBeforeTheWorkersGo) {
  std::atomic<int> done{0};
  {
    const std::unique_ptr<BackgroundWork> work = make_background_work();
    for (int i = 0; i < 500; ++i) {
      work->start([&done] { ++done; });
    }
  }
  EXPECT_EQ(done.load(), 500);
}

TEST(BackgroundWork, AsManyJobsRunAtOnceAsItsWidthSays) {
  std::mutex mutex;
  std::condition_variable all_in;
  std::size_t inside = 0;
  std::atomic<std::size_t> met{0};
  std::size_t width = 0;
  {
    const std::unique_ptr<BackgroundWork> work = make_background_work();
    width = work->width();
    for (std::size_t i = 0; i < width; ++i) {
      work->start([&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++inside;
        all_in.notify_all();
        // Each waits for all the others: run one after another, they would never meet.
        if (all_in.wait_for(lock, std::chrono::seconds(10), [&] { return inside == width; })) {
          ++met;
        }
      });
    }
  }
  EXPECT_GE(width, 2U);
  EXPECT_EQ(met.load(), width);
}

TEST(BackgroundWork, NoWorkerTakesASignal) {
  std::atomic<int> open_to_signals{0};
  {
    const std::unique_ptr<BackgroundWork> work = make_background_work();
    for (std::size_t i = 0; i < 2 * work->width(); ++i) {
      work->start([&] {
        sigset_t held;
        pthread_sigmask(SIG_BLOCK, nullptr, &held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
          open_to_signals += sigismember(&held, signal) == 1 ? 0 : 1;
        }
      });
    }
  }
  EXPECT_EQ(open_to_signals.load(), 0);
  sigset_t main_held;
  pthread_sigmask(SIG_BLOCK, nullptr, &main_held);
  EXPECT_EQ(sigismember(&main_held, SIGINT), 0);  // the caller's own mask is as it was
}

}  // namespace
}  // namespace verdanix
