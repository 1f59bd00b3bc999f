// Applesoft as a dialect: the files that hold its programs, and the check the file systems
// weigh a disk's sector order by.
#include <gtest/gtest.h>

#include <string>

#include "basic/applesoft/applesoft_dialect.h"
#include "basic/applesoft/listing.h"
#include "basic/applesoft/program_report.h"

namespace verdanix {
namespace {

// 10 PRINT and 20 END, saved from $0801: each line its link, its number, its keyword and
// its end; then the zero link.
const std::string kTwoLines("\x07\x08\x0A\x00\xBA\x00\x0D\x08\x14\x00\x80\x00\x00\x00", 14);

TEST(ApplesoftDialect, NamesItsProgramFilesOnBothFileSystems) {
  const ProgramFileTypes& files = applesoft_dialect().file_types();
  EXPECT_EQ(files.dialect, BasicDialect::applesoft);
  EXPECT_EQ(dialect_of_dos_type(files.dos_code), BasicDialect::applesoft);
  EXPECT_EQ(dialect_of_prodos_type(files.prodos_code), BasicDialect::applesoft);
  EXPECT_EQ(files.dos_letter, 'A');
  EXPECT_EQ(files.prodos_code, 0xFC);
  EXPECT_EQ(files.prodos_aux, 0x0801u);
  EXPECT_EQ(dialect_of_dos_type(0x04), BasicDialect::none);     // a binary file
  EXPECT_EQ(dialect_of_prodos_type(0x04), BasicDialect::none);  // a text file
}

TEST(ApplesoftDialect, ListsAndReportsAsTheLibraryDoes) {
  const Dialect& applesoft = applesoft_dialect();
  EXPECT_EQ(applesoft.listing(kTwoLines).text, listing_text(kTwoLines).text);
  EXPECT_EQ(applesoft.listing(kTwoLines).lines, 2u);
  EXPECT_EQ(applesoft.listing_extension(), ".axl");
  EXPECT_TRUE(report_on(kTwoLines).links_hold);
}

// The order score counts a program only when its links hold, and only an Applesoft one.
TEST(ApplesoftDialect, TheProgramCheckHoldsOnlyForWholeApplesoftPrograms) {
  std::string broken = kTwoLines;
  broken[6] = '\x0E';  // the second link leads past the line after it
  EXPECT_TRUE(applesoft_program_holds(BasicDialect::applesoft, kTwoLines));
  EXPECT_FALSE(applesoft_program_holds(BasicDialect::applesoft, broken));
  EXPECT_FALSE(applesoft_program_holds(BasicDialect::none, kTwoLines));
}

}  // namespace
}  // namespace verdanix
