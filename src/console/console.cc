#include "console/console.h"

#include "common/failure.h"
#include "console/line_editor.h"

namespace verdanix {
namespace {

constexpr int kLongestNumberItem = 22;  // a sign, 20 digits and the trailing blank

// 8 ticks of the PC clock, which ticks 18.2065 times a second.
constexpr std::int64_t kTonePauseNs = 8LL * 1'000'000'000LL * 10'000 / 182'065;

// Puts the keyboard back however the reply ends, a failure included.
class ReplyGuard {
 public:
  explicit ReplyGuard(Keyboard& keyboard) : keyboard_(keyboard) {}
  ~ReplyGuard() { keyboard_.end_reply(); }
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;

 private:
  Keyboard& keyboard_;
};

}  // namespace

Console::Console(ConsoleDevices devices) : devices_(devices), screen_(devices.display.width()) {}

void Console::print_item(std::string_view text) {
  const auto length = static_cast<int>(text.size());
  const bool would_run_past = screen_.column() + length - 1 > screen_.width();
  if (would_run_past && length <= screen_.width()) {
    screen_.end_line();
  }
  write_text(text);
}

void Console::write_text(std::string_view text) {
  screen_.write(text);
  present();
}

void Console::print_number(long value) {
  char item[kLongestNumberItem];
  char* end = write_number_text(value, item);
  *end++ = ' ';
  print_item(std::string_view(item, static_cast<std::size_t>(end - item)));
}

void Console::end_line() {
  screen_.end_line();
  present();
}

void Console::clear() {
  screen_.clear();
  present();
}

void Console::tone() {
  Speaker& speaker = devices_.speaker;
  if (!speaker.audible()) {
    return;  // headless: silent, and no time lost
  }
  const std::int64_t deadline = devices_.clock.now_ns() + kTonePauseNs;
  speaker.start_tone();
  devices_.clock.sleep_until_ns(deadline);
  speaker.stop_tone();
}

std::string_view argument_from(std::string_view command_line_text) {
  const std::size_t start = command_line_text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : command_line_text.substr(start);
}

ByteText Console::command_argument() const {
  ByteText argument;
  argument.assign(argument_from(devices_.command_line.argument_text()), place::kCommandLine);
  return argument;
}

ByteText Console::ask(const ByteText& prompt) {
  write_text(prompt);
  write_text("? ");
  if (!devices_.keyboard.begin_reply()) {
    fail(failure::kDeviceUnavailable, place::kAsk);
  }
  LineEditor editor;
  {
    const ReplyGuard guard(devices_.keyboard);  // the keyboard put back before the new row
    screen_.set_cursor_visible(true);
    present();
    while (!editor.done()) {
      const std::optional<Key> key = devices_.keyboard.read_key();
      if (!key) {
        screen_.set_cursor_visible(false);
        fail(failure::kDeviceFailure, place::kAsk);  // nothing typed is used
      }
      apply(editor.feed(*key));
    }
    screen_.set_cursor_visible(false);
    present();
  }
  end_line();
  return first_field(editor.typed());
}

void Console::give_back() {
  devices_.speaker.stop_tone();
  screen_.set_cursor_visible(true);
  devices_.display.give_back(screen_.frame());
  screen_.forget_changes();
}

void Console::apply(const EditStep& step) {
  if (step.kind == EditStep::Kind::show) {
    screen_.put(step.byte);
  } else if (step.kind == EditStep::Kind::erase) {
    for (std::size_t i = 0; i < step.count; ++i) {
      screen_.erase_back();
    }
  } else {
    return;  // nothing changed on the screen
  }
  present();
}

void Console::present() {
  devices_.display.show(screen_.frame());
  screen_.forget_changes();
}

}  // namespace verdanix
