#pragma once

#include <cstdint>

namespace verdanix {

/// A moment on the local calendar, to the minute: what a disk's file dates keep.
struct CalendarTime {
  int year = 0;   ///< e.g. 2027
  int month = 0;  ///< 1 to 12
  int day = 0;    ///< 1 to 31
  int hour = 0;   ///< 0 to 23
  int minute = 0;
};

/// A monotonic clock, and the local date and time. Abstract so tests can use a fake one
/// that never sleeps.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Nanoseconds since an arbitrary fixed start; never goes backwards.
  virtual std::int64_t now_ns() = 0;
  /// Returns once now_ns() has reached the deadline.
  virtual void sleep_until_ns(std::int64_t deadline) = 0;
  /// The local date and time now; false where the machine cannot tell it.
  virtual bool local_time(CalendarTime& time) {
    static_cast<void>(time);
    return false;
  }
};

/// The closing tone's sound. The real one rings the terminal's bell; headless it is silent.
class Speaker {
 public:
  virtual ~Speaker() = default;
  /// False when no sound can be made; the tone then takes no time either.
  virtual bool audible() const = 0;
  virtual void start_tone() = 0;
  /// Stops any sound still playing; safe when none is.
  virtual void stop_tone() = 0;
};

}  // namespace verdanix
