#include "common/byte_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"

namespace verdanix {
namespace {

TEST(NumberText, SignPositionThenDigitsWithoutLeadingZeros) {
  const struct {
    long value;
    const char* text;
  } cases[] = {{0, " 0"},         {10, " 10"}, {100, " 100"},  {32750, " 32750"},
               {65535, " 65535"}, {-1, "-1"},  {-246, "-246"}, {-257, "-257"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, number_text(c.value, 5)) << c.value;
  }
}

TEST(ByteText, HoldsAnyByteIncludingZero) {
  const std::string bytes("A\0\xff", 3);
  const ByteText text(bytes);
  EXPECT_EQ(3u, text.length());
  EXPECT_EQ('A', text.at(1));
  EXPECT_EQ(0, text.at(2));
  EXPECT_EQ(0xff, text.at(3));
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

}  // namespace
}  // namespace verdanix
