#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verdanix {
namespace {

constexpr Key kLeft{0, kScanLeftArrow};
constexpr Key kBack{8, 0};
constexpr Key kEsc{27, 0};
constexpr Key kF1{0, kScanOther};

std::vector<Key> keys(const std::string& text) {
  std::vector<Key> result;
  for (char c : text) {
    result.push_back(Key{static_cast<std::uint8_t>(c), 0});
  }
  return result;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string typed_after(const std::vector<Key>& sequence) {
  LineEditor editor;
  for (Key key : sequence) {
    editor.feed(key);
  }
  return std::string(editor.typed());
}

TEST(LineEditor, EditingKeys) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::string typed;
  } cases[] = {
      {"plain", keys("AB"), "AB"},
      {"backspace", keys("ABC") + std::vector{kBack}, "AB"},
      {"left arrow", keys("ABC") + std::vector{kLeft, kLeft}, "A"},
      {"escape erases all", keys("ABC") + std::vector{kEsc} + keys("D"), "D"},
      {"editing an empty buffer", std::vector{kBack, kLeft, kEsc} + keys("X"), "X"},
      {"control characters stored", keys("\t\n\x03"), "\t\n\x03"},
      {"a key without a character code stores 0", std::vector{kF1}, std::string(1, '\0')},
      {"enter ends; later keys ignored", keys("A\rB"), "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.typed, typed_after(c.keys)) << c.what;
  }
}

TEST(LineEditor, TheBufferHolds255CharactersAndEditingStillWorks) {
  LineEditor editor;
  for (int i = 0; i < 255; ++i) {
    editor.feed(Key{static_cast<std::uint8_t>('a' + i % 26), 0});
  }
  EXPECT_EQ(EditStep{}, editor.feed(Key{'Z', 0})) << "the 256th is dropped silently";
  EXPECT_EQ(255u, editor.typed().size());
  EXPECT_EQ((EditStep{EditStep::Kind::erase, 0, 1}), editor.feed(kBack));
  EXPECT_EQ(254u, editor.typed().size());
  EXPECT_EQ(EditStep::Kind::done, editor.feed(Key{13, 0}).kind);
  EXPECT_TRUE(editor.done());
}

TEST(LineEditor, StepsTellTheConsoleWhatToDraw) {
  LineEditor editor;
  EXPECT_EQ((EditStep{EditStep::Kind::show, 'A'}), editor.feed(Key{'A', 0}));
  editor.feed(Key{'B', 0});
  EXPECT_EQ((EditStep{EditStep::Kind::erase, 0, 2}), editor.feed(kEsc));
  EXPECT_EQ(EditStep{}, editor.feed(kEsc));
}

TEST(FirstField, TakesTheFirstFieldOfTheLine) {
  const struct {
    std::string line;
    std::string field;
  } cases[] = {
      {"", ""},           {"   ", ""},
      {"\t\n ", ""},      {"  NAME.BAS  ", "NAME.BAS  "},
      {"A,B", "A"},       {"\"MY,FILE\"", "MY,FILE"},
      {"\"OPEN", "OPEN"}, {" \t\"Q\" rest", "Q"},
      {"A\"B,C", "A\"B"}, {",X", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.field, first_field(c.line).view()) << '[' << c.line << ']';
  }
}

}  // namespace
}  // namespace verdanix
