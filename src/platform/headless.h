#pragma once

#include <optional>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace verdanix {

/// The display when there is no terminal: shows nothing (the console keeps the screen).
class HeadlessDisplay final : public Display {
 public:
  int width() const override { return kMaxColumns; }
  void show(const ScreenFrame&) override {}
  void give_back(const ScreenFrame&) override {}
};

/// The keyboard when there is no terminal: no reply can be typed.
class HeadlessKeyboard final : public Keyboard {
 public:
  bool begin_reply() override { return false; }
  std::optional<Key> read_key() override { return std::nullopt; }
  void end_reply() override {}
};

/// The speaker when there is no terminal: silent, so the tone takes no time.
class SilentSpeaker final : public Speaker {
 public:
  bool audible() const override { return false; }
  void start_tone() override {}
  void stop_tone() override {}
};

}  // namespace verdanix
