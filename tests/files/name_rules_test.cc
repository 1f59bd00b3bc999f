#include "files/name_rules.h"

#include <gtest/gtest.h>

namespace verdanix {
namespace {

TEST(NameRulesTest, PatternsMatchAsOnThePc) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "PROG", true},  // every name, with or without a dot
      {"*.*", "PROG.BAS", true},
      {"*", "A.B.C", true},  // "*" runs over dots
      {"P*S", "PROG.BAS", true},
      {"P*S", "PROG.BAK", false},
      {"*.BAS", "prog.bas", true},  // ASCII case ignored
      {"PROG.?AS", "PROG.BAS", true},
      {"PROG.?AS", "PROG.AS", false},  // "?" is exactly one character
      {"??", "A.", true},              // ... any character, a dot too
      {"*AB*AB", "XABYABAB", true},    // "*" must give back what it took
      {"*AB*AB", "XABYAB.AC", false},
      {"PROG*.", "PROG", true},  // ending in ".": only names without a dot
      {"PROG*.", "PROGRAM", true},
      {"PROG*.", "PROG.BAS", false},
      {"*.", "README", true},
      {"*.", "A.B", false},
      {"\xC4*", "\xC4X", true},  // bytes of 128 and more compare as they are
      {"\xC4*", "\xE4X", false},
      {"*", "", true},
      {"?", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_pattern(c.pattern, c.name), c.matches)
        << '"' << c.pattern << "\" against \"" << c.name << '"';
  }
}

TEST(NameRulesTest, NamesSplitAtBothSeparators) {
  struct Case {
    const char* name;
    bool absolute;
    std::vector<std::string> directories;
    std::string last;
  };
  const Case cases[] = {
      {"PROG.BAS", false, {}, "PROG.BAS"},
      {"A/B\\C.BAS", false, {"A", "B"}, "C.BAS"},
      {"\\DIR\\", true, {"DIR"}, ""},
      {"/a//b/", true, {"a", "b"}, ""},
      {"..\\PROG.BAS", false, {".."}, "PROG.BAS"},
      {" ", false, {}, " "},
  };
  for (const Case& c : cases) {
    const NameParts parts = split_name(c.name);
    EXPECT_EQ(parts.absolute, c.absolute) << c.name;
    EXPECT_EQ(parts.directories, c.directories) << c.name;
    EXPECT_EQ(parts.last, c.last) << c.name;
  }
}

TEST(NameRulesTest, SearchNameStandsForEveryFileOfADirectoryOrDrive) {
  EXPECT_EQ(search_name("DIR/"), "DIR/*.*");
  EXPECT_EQ(search_name("DIR\\"), "DIR\\*.*");
  EXPECT_EQ(search_name("C:"), "C:*.*");
  EXPECT_EQ(search_name("DIR"), "DIR");
  EXPECT_EQ(search_name(""), "");
}

TEST(NameRulesTest, OnlyALetterAndColonIsADrive) {
  EXPECT_TRUE(has_drive_prefix("C:X"));
  EXPECT_TRUE(has_drive_prefix("z:"));
  EXPECT_FALSE(has_drive_prefix("1:X"));
  EXPECT_FALSE(has_drive_prefix("CC:X"));
  EXPECT_FALSE(has_drive_prefix("C"));
  EXPECT_FALSE(has_drive_prefix("/C:"));
}

TEST(NameRulesTest, ANameStartsOnItsDriveOnlyWhereThereAreDrives) {
  struct Case {
    const char* name;
    bool drives;
    const char* start;
    std::size_t directories;
    const char* last;
  };
  const Case cases[] = {
      {"C:\\DIR\\X.BAS", true, "C:/", 1, "X.BAS"},
      {"c:X.BAS", true, "c:.", 0, "X.BAS"},
      {"C:*.*", true, "C:.", 0, "*.*"},
      {"\\X.BAS", true, "/", 0, "X.BAS"},
      {"X.BAS", true, "", 0, "X.BAS"},
      {"C:X.BAS", false, "", 0, "C:X.BAS"},
      {"/D/X", false, "/", 1, "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacedName placed = place_name(c.name, c.drives);
    EXPECT_EQ(placed.start, c.start);
    EXPECT_EQ(placed.parts.directories.size(), c.directories);
    EXPECT_EQ(placed.parts.last, c.last);
  }
}

TEST(NameRulesTest, ComponentsResolveExactFirstThenByCaseInByteOrder) {
  const std::vector<std::string> entries = {"prog.BAS", "Prog.bas", "PROG.BAS", "OTHER"};
  EXPECT_EQ(resolve_component("Prog.bas", entries), "Prog.bas");  // the exact entry wins
  EXPECT_EQ(resolve_component("prog.bas", entries), "PROG.BAS");  // else the lowest bytes
  EXPECT_EQ(resolve_component("other", entries), "OTHER");
  EXPECT_EQ(resolve_component("PROG", entries), std::nullopt);
  // Case is folded for ASCII letters only.
  EXPECT_EQ(resolve_component("\xE4", {"\xC4"}), std::nullopt);
}

}  // namespace
}  // namespace verdanix
