#include "doubles/devices.h"

namespace verdanix::doubles {

void RecordingDisplay::show(const ScreenFrame& frame) {
  last_frame = frame;
  ++shows;
  if (keep_frames) {
    frames.push_back(frame);
  }
}

void RecordingDisplay::give_back(const ScreenFrame& frame) {
  last_frame = frame;
  given_back = true;
}

std::string RecordingDisplay::row_text(const ScreenFrame& frame, int row) {
  std::string text;
  for (int column = 1; column <= frame.width; ++column) {
    text.push_back(static_cast<char>(frame.at(row, column).byte));
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> RecordingDisplay::screen_text() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    rows.push_back(row_text(row));
  }
  while (!rows.empty() && rows.back().empty()) {
    rows.pop_back();
  }
  return rows;
}

void ScriptedKeyboard::type(const std::string& text) {
  for (char byte : text) {
    keys_.push_back(Key{static_cast<std::uint8_t>(byte), 0});
  }
}

bool ScriptedKeyboard::begin_reply() {
  if (!available_) {
    return false;
  }
  in_reply = true;
  ++replies_begun;
  return true;
}

std::optional<Key> ScriptedKeyboard::read_key() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakeClock::sleep_until_ns(std::int64_t deadline) {
  deadlines.push_back(deadline);
  if (deadline > now_) {
    now_ = deadline;
  }
}

}  // namespace verdanix::doubles
