#pragma once

#include <cstdint>

namespace verdanix {

/// A monotonic clock. Abstract so tests can use a fake one that never sleeps.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Nanoseconds since an arbitrary fixed start; never goes backwards.
  virtual std::int64_t now_ns() = 0;
  /// Returns once now_ns() has reached the deadline.
  virtual void sleep_until_ns(std::int64_t deadline) = 0;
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
