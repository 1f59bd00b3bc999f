// The host-name mapping: what an Apple name becomes on the host, and that the names of
// one image never meet.
#include "disk/cli/host_names.h"

#include "common/ascii.h"

#include <gtest/gtest.h>

#include <set>

namespace verdanix::disk {
namespace {

struct NameCase {
  std::string apple;
  std::string host;
};

TEST(HostName, MapsEachKindOfName) {
  const NameCase cases[] = {
      {"HELLO", "HELLO"},                // an ordinary name stays as it reads
      {"MY PROGRAM 2", "MY PROGRAM 2"},  // blanks inside stay
      {"STAR.WARS", "STAR.WARS"},
      {"a-b_c(1)", "a-b_c(1)"},
      {"A/B", "A%2FB"},  // a separator never reaches the host
      {"A\\B", "A%5CB"},
      {"..", "%2E%2E"},  // nor a name for this folder or the one up
      {".", "%2E"},
      {"../../ETC", "%2E.%2F..%2FETC"},
      {".HIDDEN", "%2EHIDDEN"},
      {"END ", "END%20"},  // Windows drops a last blank or dot
      {"END.", "END%2E"},
      {" LEAD", "%20LEAD"},
      {std::string("CTRL\x07G\x1B", 7), "CTRL%07G%1B"},  // control bytes
      {"DEL\x7F", "DEL%7F"},
      {"HIGH\xC1", "HIGH%C1"},
      {"100%", "100%25"},  // the escape itself is escaped
      {"A:B*C?D\"E<F>G|H", "A%3AB%2AC%3FD%22E%3CF%3EG%7CH"},
      {"CON", "%43ON"},  // device names, any case, any extension
      {"con.txt", "%63on.txt"},
      {"LPT1", "%4CPT1"},
      {"COM9.BAS", "%43OM9.BAS"},
      {"CONSOLE", "CONSOLE"},
      {"NUL ", "%4EUL%20"},
      {"AUX .BAS", "%41UX .BAS"},
      {"", "%20"},
  };
  for (const NameCase& name : cases) {
    EXPECT_EQ(host_name(name.apple), name.host) << name.apple;
  }
}

TEST(HostName, NeverHoldsAControlByteASeparatorOrTooManyBytes) {
  std::string every_byte;
  for (int value = 0; value < 256; ++value) {
    every_byte.push_back(static_cast<char>(value));
  }
  for (const std::string& apple : {every_byte, std::string(300, '/'), std::string(250, 'A') + ". ",
                                   std::string(199, 'B') + ".."}) {
    const std::string host = host_name(apple);
    EXPECT_LE(host.size(), kLongestHostName);
    EXPECT_EQ(host.find_first_of(std::string("/\\:\0", 4)), std::string::npos) << host;
    for (char byte : host) {
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << host;
    }
    EXPECT_NE(host.back(), '.');
    EXPECT_NE(host.back(), ' ');
  }
}

TEST(HostName, TwoFilesOfOneImageNeverShareAName) {
  // Same name twice, names equal but for case, a name equal to another's "~2" form, and
  // names that map to the same text.
  const std::vector<std::string> apple = {"HELLO", "HELLO", "hello", "HELLO~2", "A/B", "A%2FB"};
  const std::vector<std::string> host = unique_host_names(apple);
  EXPECT_EQ(host[0], "HELLO");
  EXPECT_EQ(host[3], "HELLO~2");  // its own name, not taken by a copy before it
  std::set<std::string> folded;
  for (const std::string& name : host) {
    EXPECT_TRUE(folded.insert(ascii_lower(name)).second) << name;
  }
  EXPECT_EQ(host[1], "HELLO~3");
  EXPECT_EQ(host[2], "hello~4");
  EXPECT_EQ(host[4], "A%2FB");
  EXPECT_EQ(host[5], "A%252FB");
}

// Many copies of one name, and deep ProDOS paths that are all equal once cut at the longest
// host name: every copy gets the next free number after it.
TEST(HostName, ManyCopiesOfANameAreNumberedInOrder) {
  std::vector<std::string> apple(20000, "SAME");
  apple.push_back("SAME~3");
  std::string deep;
  for (int level = 0; level < 31; ++level) {
    deep += "FIFTEEN.LETTERS/";
  }
  for (int copy = 0; copy < 500; ++copy) {
    apple.push_back(deep + "F" + std::to_string(copy));
  }
  const std::vector<std::string> host = unique_host_names(apple);
  EXPECT_EQ(host[0], "SAME");
  EXPECT_EQ(host[1], "SAME~2");
  EXPECT_EQ(host[2], "SAME~4");  // SAME~3 is another file's own name
  EXPECT_EQ(host[19999], "SAME~20001");
  EXPECT_EQ(host[20000], "SAME~3");
  const std::string cut = host[20001];
  EXPECT_EQ(cut.size(), kLongestHostName);
  EXPECT_EQ(host[20002], cut + "~2");
  EXPECT_EQ(host.back(), cut + "~500");
  std::set<std::string> folded;
  for (const std::string& name : host) {
    EXPECT_TRUE(folded.insert(ascii_lower(name)).second) << name;
  }
}

TEST(HostName, StaysTheSameWhateverElseIsChosen) {
  // The names come from the whole catalog, so one file named alone gets the name it gets
  // among all the others.
  const std::vector<std::string> apple = {"B", "A", "a"};
  EXPECT_EQ(unique_host_names(apple), unique_host_names(apple));
  EXPECT_EQ(unique_host_names(apple)[2], "a~2");
}

}  // namespace
}  // namespace verdanix::disk
