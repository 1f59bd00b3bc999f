#include "platform/posix/clock_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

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

}  // namespace
}  // namespace verdanix
