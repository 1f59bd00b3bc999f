#include "common/byte_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/failure.h"

namespace verdanix {
namespace {

TEST(NumberText, SignPositionThenDigitsWithoutLeadingZeros) {
  const struct {
    long value;
    const char* text;
  } cases[] = {{0, " 0"},
               {10, " 10"},
               {100, " 100"},
               {32750, " 32750"},
               {65535, " 65535"},
               {-1, "-1"},
               {-246, "-246"},
               {-257, "-257"},
               {1234567, " 1234567"},
               {-123456789, "-123456789"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, number_text(c.value)) << c.value;
  }
  // The ends of the type, whatever its width on this platform.
  EXPECT_EQ(" " + std::to_string(std::numeric_limits<long>::max()),
            number_text(std::numeric_limits<long>::max()));
  EXPECT_EQ(std::to_string(std::numeric_limits<long>::min()),
            number_text(std::numeric_limits<long>::min()));
}

TEST(ByteText, HoldsAnyByteIncludingZero) {
  const std::string bytes("A\0\xff", 3);
  const ByteText text(bytes);
  EXPECT_EQ(3u, text.length());
  EXPECT_EQ(bytes, text.view());
}

TEST(ByteText, GrowingPastTheLimitIsFailure15AtThePlaceGiven) {
  ByteText text(std::string(ByteText::kMaxLength - 1, 'x'));
  text.append('y');
  EXPECT_EQ(ByteText::kMaxLength, text.length());
  try {
    text.append("z", 99);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(15, failure.number);
    EXPECT_EQ(99, failure.place);
  }
  EXPECT_EQ(ByteText::kMaxLength, text.length()) << "a refused append changes nothing";
  EXPECT_THROW(ByteText(std::string(ByteText::kMaxLength + 1, 'x')), Failure);
}

TEST(ByteText, CopiesMovesAndAppendsOfItselfKeepTheirBytes) {
  ByteText text("abc");
  text.append(text.view());
  EXPECT_EQ("abcabc", text.view());
  ByteText copy = text;
  copy.append('!');
  EXPECT_EQ("abcabc", text.view());
  EXPECT_EQ("abcabc!", copy.view());
  ByteText moved = std::move(copy);
  EXPECT_EQ("abcabc!", moved.view());
  moved.assign(moved.view().substr(3));
  EXPECT_EQ("abc!", moved.view());
  moved = text;
  EXPECT_EQ(text, moved);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved.append("");
  EXPECT_EQ(ByteText(), moved);
}

TEST(ByteText, OverwriteKeepsWhatTheFillPut) {
  ByteText text("old");
  text.overwrite(ByteText::kMaxLength, [](char* room, std::size_t size) {
    EXPECT_EQ(ByteText::kMaxLength, size);
    room[0] = 'n';
    room[1] = '\0';
    return std::size_t{2};
  });
  EXPECT_EQ(std::string("n\0", 2), text.view());
  text.overwrite(4, [](char*, std::size_t) { return std::size_t{9}; });
  EXPECT_EQ(4u, text.length()) << "never more than the room asked for";
}

}  // namespace
}  // namespace verdanix
