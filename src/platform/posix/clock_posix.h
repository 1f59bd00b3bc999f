#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace verdanix {

/// The system's monotonic clock, sleeping not cut short by signals; and the local time.
class PosixClock final : public Clock {
 public:
  std::int64_t now_ns() override;
  void sleep_until_ns(std::int64_t deadline) override;
  bool local_time(CalendarTime& time) override;
};

}  // namespace verdanix
