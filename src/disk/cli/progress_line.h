#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/command_line.h"

namespace verdanix::disk {

/// How far a long run is, on a terminal's standard error: one line, written over in place
/// (a carriage return, no escape sequence, so every terminal and console shows it), and
/// taken away before anything else reaches the terminal, so it never mixes with the run's
/// own lines. A run that ends within its first second never shows it.
class ProgressLine {
 public:
  static constexpr std::int64_t kShownAfterNs = 1'000'000'000;
  static constexpr std::int64_t kRewrittenEveryNs = 200'000'000;

  /// `columns` tells the terminal's width at each redraw (0 or null: 80 columns).
  ProgressLine(StandardOutput& terminal, Clock& clock, std::function<int()> columns = nullptr);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// A stream that takes the line away before each text it writes.
  StandardOutput& clearing(StandardOutput& stream);

  /// Shows `text` (at most a line) once the run is past its first second, and then no more
  /// often than every kRewrittenEveryNs.
  void show(const std::string& text);
  /// Takes the line away, if it is there.
  void clear();

 private:
  class ClearingStream;

  std::size_t longest_shown() const;

  StandardOutput& terminal_;
  Clock& clock_;
  std::function<int()> columns_;
  std::int64_t started_;
  std::int64_t last_shown_ = 0;
  bool ever_shown_ = false;
  std::size_t shown_length_ = 0;  ///< 0: no line shown
  std::deque<std::unique_ptr<ClearingStream>> streams_;
};

}  // namespace verdanix::disk
