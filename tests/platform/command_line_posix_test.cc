#include "platform/posix/command_line_posix.h"

#include <gtest/gtest.h>

#include <vector>

namespace verdanix {
namespace {

TEST(JoinWords, OneBlankBetweenWordsEachWordUnchanged) {
  const struct {
    std::vector<const char*> words;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"PROG.BAS"}, "PROG.BAS"},
      {{"my", "prog.bas"}, "my prog.bas"},
      {{"my prog.bas"}, "my prog.bas"},
      {{"  lead", "trail  ", "\tTab"}, "  lead trail   \tTab"},
      {{"", "b", ""}, " b "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, join_words(c.words));
  }
}

TEST(PosixCommandLine, WordsAfterTheProgramName) {
  const char* argv[] = {"verdanix", "a", "b", nullptr};
  EXPECT_EQ("a b", PosixCommandLine(3, argv).argument_text());
  EXPECT_EQ("", PosixCommandLine(1, argv).argument_text());
  EXPECT_EQ("", PosixCommandLine(0, argv).argument_text());
}

}  // namespace
}  // namespace verdanix
