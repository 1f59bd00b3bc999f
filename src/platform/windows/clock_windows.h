#pragma once

#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace verdanix {

/// The performance counter as the monotonic clock (waits sleep in whole milliseconds);
/// and the local time.
class WindowsClock final : public Clock {
 public:
  WindowsClock();
  std::int64_t now_ns() override;
  void sleep_until_ns(std::int64_t deadline) override;
  bool local_time(CalendarTime& time) override;

 private:
  std::int64_t ticks_per_second_;
};

/// The closing tone: Beep at about 800 Hz for about a quarter of a second, on a thread of
/// its own so the program's wait of 8 clock ticks runs beside it.
class WindowsSpeaker final : public Speaker {
 public:
  ~WindowsSpeaker() override { stop_tone(); }
  bool audible() const override { return true; }
  void start_tone() override;
  /// Waits for the tone to end: Beep cannot be cut short, and it is over within 250 ms.
  void stop_tone() override;

 private:
  std::thread tone_;
};

}  // namespace verdanix
