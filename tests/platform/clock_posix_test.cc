#include "platform/posix/clock_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

namespace verdanix {
namespace {

void do_nothing(int) {}

// A signal in the middle of the sleep does not cut it short.
TEST(PosixClock, SleepsUntilTheDeadlineThroughSignals) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = do_nothing;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(0, sigaction(SIGALRM, &action, &previous));
  itimerval every_2ms{{0, 2000}, {0, 2000}};
  setitimer(ITIMER_REAL, &every_2ms, nullptr);

  PosixClock clock;
  const std::int64_t start = clock.now_ns();
  const std::int64_t deadline = start + 30'000'000;
  clock.sleep_until_ns(deadline);
  const std::int64_t end = clock.now_ns();

  itimerval stop{};
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(end, deadline);
  EXPECT_LT(end, deadline + 500'000'000) << "slept far too long";
  clock.sleep_until_ns(start);  // a deadline already passed returns at once
  EXPECT_LT(clock.now_ns() - end, 50'000'000);
}

// The closing pause sleeps: it must not spin on the processor while it waits.
TEST(PosixClock, APauseTakesAlmostNoProcessorTime) {
  PosixClock clock;
  timespec cpu_before{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_before);
  clock.sleep_until_ns(clock.now_ns() + 200'000'000);
  timespec cpu_after{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_after);
  const std::int64_t cpu_ns = (cpu_after.tv_sec - cpu_before.tv_sec) * 1'000'000'000LL +
                              (cpu_after.tv_nsec - cpu_before.tv_nsec);
  EXPECT_LT(cpu_ns, 20'000'000) << "a 0.2 s pause used " << cpu_ns << " ns of processor time";
}

}  // namespace
}  // namespace verdanix
