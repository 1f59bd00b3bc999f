#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace verdanix {

/// One screen as it was shown: 25 rows of 80 cell bytes, top row first.
using RecordedScreen = std::array<std::array<std::uint8_t, kMaxColumns>, kScreenRows>;

/// A display with no screen of its own that keeps every screen a run showed: the one shown
/// just before each clear of the screen, and the last one, once the run gives it back.
class ScreenRecorder final : public Display {
 public:
  int width() const override { return kMaxColumns; }
  void show(const ScreenFrame& frame) override;
  void give_back(const ScreenFrame& frame) override;

  const std::vector<RecordedScreen>& screens() const { return screens_; }

 private:
  /// The screen as last shown, kept once something was drawn since the last clear.
  void keep_current();

  RecordedScreen current_{};
  bool drawn_since_clear_ = false;
  std::vector<RecordedScreen> screens_;
};

}  // namespace verdanix
