// Any key sequence typed at the prompt, through the line editor alone and through
// Console::ask over the recording doubles. The first byte picks the screen width and how
// far down the prompt stands; each further byte is a key's character code, and a 0 takes
// the next byte as its scan code. A fault shows as a crash or a broken property: a reply
// buffer past 255 characters, an edit step that does not match the buffer's change, the
// cursor off the text window, a name that is not part of what was typed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "doubles/devices.h"

namespace verdanix {
namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Checks every frame the console shows: the cursor stays inside rows 1 to 24.
class CheckingDisplay : public Display {
 public:
  explicit CheckingDisplay(int width) : width_(width) {}
  int width() const override { return width_; }
  void show(const ScreenFrame& frame) override {
    require(frame.width == width_);
    require(frame.cursor_row >= 1 && frame.cursor_row <= 24);
    require(frame.cursor_column >= 1 && frame.cursor_column <= width_);
  }
  void give_back(const ScreenFrame& frame) override { show(frame); }

 private:
  int width_;
};

std::vector<Key> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < size; ++i) {
    Key key{data[i], 0};
    if (data[i] == 0 && i + 1 < size) {
      key.scan = data[++i];
    }
    keys.push_back(key);
  }
  return keys;
}

// The editor alone: each step says exactly what happened to the buffer.
std::string edit(const std::vector<Key>& keys) {
  LineEditor editor;
  for (const Key& key : keys) {
    const std::size_t before = editor.typed().size();
    const bool was_done = editor.done();
    const EditStep step = editor.feed(key);
    const std::size_t after = editor.typed().size();
    require(after <= LineEditor::kCapacity);
    switch (step.kind) {
      case EditStep::Kind::show:
        require(after == before + 1 &&
                static_cast<std::uint8_t>(editor.typed().back()) == step.byte);
        break;
      case EditStep::Kind::erase:
        require(step.count > 0 && after + step.count == before);
        break;
      case EditStep::Kind::done:
        require(!was_done && editor.done() && after == before);
        break;
      case EditStep::Kind::nothing:
        require(after == before);
        break;
    }
  }
  return std::string(editor.typed());
}

// The reply typed through Console::ask, the prompt standing `rows_down` rows lower.
ByteText ask(int width, int rows_down, const std::vector<Key>& keys) {
  CheckingDisplay display(width);
  doubles::ScriptedKeyboard keyboard;
  for (const Key& key : keys) {
    keyboard.press(key);
  }
  doubles::RecordingSpeaker speaker;
  doubles::FakeClock clock;
  doubles::FixedCommandLine command_line;
  Console console(ConsoleDevices{display, keyboard, speaker, clock, command_line});
  for (int row = 0; row < rows_down; ++row) {
    console.end_line();
  }
  const ByteText name = console.ask("APPLE ][ BASIC file to translate: ");
  console.give_back();
  return name;
}

}  // namespace
}  // namespace verdanix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  if (size == 0) {
    return 0;
  }
  const int width = (data[0] & 0x80) != 0 ? 40 : 80;
  const int rows_down = data[0] & 0x1F;  // up to 31 line ends: also a prompt on row 24
  std::vector<Key> keys = keys_of(data + 1, size - 1);
  keys.push_back(Key{LineEditor::kEnter, 0});
  const std::string typed = edit(keys);
  const ByteText name = ask(width, rows_down, keys);
  require(name == first_field(typed));
  require(typed.find(name.view()) != std::string::npos);
  const std::string_view field = name.view();
  const std::size_t start = typed.find_first_not_of(" \t\n");
  if (start != std::string::npos && typed[start] == '"') {
    require(field.find('"') == std::string_view::npos);
  } else {
    require(field.find(',') == std::string_view::npos);
  }
  return 0;
}
