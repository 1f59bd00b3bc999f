#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process_exit.h"

namespace verdanix::doubles {

/// Keeps the last frame shown, counts the shows, and can render rows as text.
class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(int width = kMaxColumns) : width_(width) {}
  int width() const override { return width_; }
  void show(const ScreenFrame& frame) override;
  void give_back(const ScreenFrame& frame) override;

  /// Row `row` of the last frame shown, as its bytes, trailing blanks removed.
  std::string row_text(int row) const { return row_text(last_frame, row); }
  static std::string row_text(const ScreenFrame& frame, int row);
  /// Every row of the last frame, trailing blanks removed, empty trailing rows dropped.
  std::vector<std::string> screen_text() const;

  ScreenFrame last_frame;
  int shows = 0;
  /// When set, every frame shown is kept in `frames`.
  bool keep_frames = false;
  std::vector<ScreenFrame> frames;
  bool given_back = false;

 private:
  int width_;
};

/// Hands out scripted keys; once they run out the keyboard has gone away.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(bool available = true) : available_(available) {}
  /// Queues every byte of `text` as a key with that character code.
  void type(const std::string& text);
  void press(Key key) { keys_.push_back(key); }
  bool begin_reply() override;
  std::optional<Key> read_key() override;
  void end_reply() override { in_reply = false; }

  bool in_reply = false;
  int replies_begun = 0;

 private:
  bool available_;
  std::deque<Key> keys_;
};

/// Starts at 0 and moves only when slept on, recording each deadline.
class FakeClock : public Clock {
 public:
  std::int64_t now_ns() override { return now_; }
  void sleep_until_ns(std::int64_t deadline) override;
  bool local_time(CalendarTime& time) override {
    time = calendar;
    return calendar.year != 0;
  }
  std::int64_t now_ = 0;
  std::vector<std::int64_t> deadlines;
  CalendarTime calendar;  ///< the local time it tells; none while the year is 0
};

class RecordingSpeaker : public Speaker {
 public:
  explicit RecordingSpeaker(bool audible = true) : audible_(audible) {}
  bool audible() const override { return audible_; }
  void start_tone() override {
    ++tones_started;
    playing = true;
  }
  void stop_tone() override { playing = false; }
  int tones_started = 0;
  bool playing = false;

 private:
  bool audible_;
};

class FixedCommandLine : public CommandLine {
 public:
  explicit FixedCommandLine(std::string text = "") : text_(std::move(text)) {}
  std::string argument_text() const override { return text_; }

 private:
  std::string text_;
};

/// Thrown by RecordingExit instead of ending the test process.
struct ExitCalled {
  int status;
};

class RecordingExit : public ProcessExit {
 public:
  [[noreturn]] void exit(int status) override { throw ExitCalled{status}; }
};

}  // namespace verdanix::doubles
