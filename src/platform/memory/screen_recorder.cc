#include "platform/memory/screen_recorder.h"

namespace verdanix {
namespace {

RecordedScreen cells_of(const ScreenFrame& frame) {
  RecordedScreen screen{};
  for (int row = 1; row <= kScreenRows; ++row) {
    screen[static_cast<std::size_t>(row - 1)] = frame.row(row).bytes;
  }
  return screen;
}

}  // namespace

void ScreenRecorder::show(const ScreenFrame& frame) {
  // A clear marks every row blanked at once; nothing else does.
  if (frame.blanked_rows == ScreenFrame::kEveryRow) {
    keep_current();
  } else {
    drawn_since_clear_ = true;
  }
  current_ = cells_of(frame);
}

void ScreenRecorder::give_back(const ScreenFrame& frame) {
  current_ = cells_of(frame);
  drawn_since_clear_ = true;
  keep_current();
}

void ScreenRecorder::keep_current() {
  if (drawn_since_clear_) {
    screens_.push_back(current_);
  }
  drawn_since_clear_ = false;
}

}  // namespace verdanix
