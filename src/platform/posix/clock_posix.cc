#include "platform/posix/clock_posix.h"

#include <time.h>

namespace verdanix {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

timespec to_timespec(std::int64_t ns) {
  timespec time{};
  time.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  time.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return time;
}

}  // namespace

std::int64_t PosixClock::now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// Sleeps again after a signal or an early wake-up until the deadline has really passed.
void PosixClock::sleep_until_ns(std::int64_t deadline) {
  for (std::int64_t now = now_ns(); now < deadline; now = now_ns()) {
#if defined(__APPLE__)
    const timespec left = to_timespec(deadline - now);  // macOS has no clock_nanosleep
    nanosleep(&left, nullptr);
#else
    const timespec until = to_timespec(deadline);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
#endif
  }
}

bool PosixClock::local_time(CalendarTime& time) {
  const time_t now = ::time(nullptr);
  tm local{};
  if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    return false;
  }
  time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
  return true;
}

}  // namespace verdanix
