// The README's list -> edit -> put workflow keeps every byte with --lossless, put refuses
// to drop what the old program held and the new one lacks, and what put and tokenise take as
// a program is one: a text of Applesoft's characters, or an image whose line links hold.
#include <gtest/gtest.h>

#include "basic/applesoft/line_links.h"
#include "basic/applesoft/listing.h"
#include "support/disk_run.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

constexpr const char* kBoot =
    "\x04"
    "BLOAD GAME";  // Ctrl-D before a DOS command

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_disk({"new", disk(), "--dos33"}).status, 0);
    folder_.write("HELLO.BAS", program_of_lines(3, kBoot));
    ASSERT_EQ(run_disk({"put", disk(), file("HELLO.BAS")}).status, 0);
  }
  std::string file(const std::string& name) const { return folder_.file(name); }
  std::string disk() const { return file("disk.dsk"); }
  std::string stored(const std::string& name) {
    ScratchFolder out;
    run_disk({"extract", disk(), "-o", out.path(), "-n", name});
    return out.read(name);
  }
  // Puts the text (as a file) over HELLO with --replace and whatever more is asked.
  DiskRun put_over_hello(const std::string& text, std::vector<std::string> more = {}) {
    folder_.write("edited.axl", text);
    std::vector<std::string> words = {"put",  disk(),  file("edited.axl"),
                                      "--as", "HELLO", "--replace"};
    words.insert(words.end(), more.begin(), more.end());
    return run_disk(words);
  }

  ScratchFolder folder_;
};

TEST_F(RoundTrip, ALosslessListingPutBackIsTheProgramByteForByte) {
  const DiskRun listed = run_disk({"list", disk(), "HELLO", "--lossless"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind(" 10  PRINT \"\xE2\x90\x84"
                             "BLOAD GAME\"\r\n 20 ",
                             0),
            0u);
  const DiskRun put = put_over_hello(listed.out);
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(stored("HELLO"), program_of_lines(3, kBoot));
  // translate writes it beside the listing, never over it.
  ScratchFolder out;
  const DiskRun translated = run_disk({"translate", disk(), "-o", out.path(), "--lossless"});
  EXPECT_EQ(translated.status, 0) << translated.err;
  EXPECT_EQ(run_disk({"translate", disk(), "-o", out.path()}).status, 0);
  EXPECT_EQ(out.read("HELLO.lossless.axl"), listed.out);
  EXPECT_EQ(out.read("HELLO.axl"), verdanix_listing(program_of_lines(3, kBoot)));
  const DiskRun with_lf = run_disk({"list", disk(), "HELLO", "--lossless", "--lf"});
  EXPECT_EQ(with_lf.out.find('\r'), std::string::npos);
  EXPECT_EQ(run_disk({"catalog", disk(), "--lossless"}).status, 2);
}

// Every sample program off its disk, listed losslessly and tokenised again, is the program
// up to its end (a longer one than tokenise makes aside).
TEST_F(RoundTrip, EverySampleProgramComesBackFromItsLosslessListing) {
  folder_.write("dos.dsk", dos_volume());
  folder_.write("pro.po", prodos_volume(280));
  for (const auto& [image, programs] :
       {std::pair{"dos.dsk", dos_programs()}, std::pair{"pro.po", prodos_programs()}}) {
    for (const Program& program : programs) {
      SCOPED_TRACE(program.apple_name);
      const std::size_t end = program_end(program.bytes);
      if (end > kReadLimit) {
        continue;
      }
      const DiskRun listed =
          run_disk({"list", file(image), "-n", program.apple_name, "--lossless"});
      ASSERT_EQ(listed.status, 0) << listed.err;
      EXPECT_EQ(listed.err.empty(), end == program.bytes.size()) << listed.err;
      folder_.write("listed.axl", listed.out);
      const DiskRun tokenised = run_disk({"tokenise", file("listed.axl")});
      ASSERT_EQ(tokenised.status, 0) << tokenised.err;
      EXPECT_EQ(tokenised.out, program.bytes.substr(0, end));
    }
  }
}

struct Replacement {
  const char* why;
  std::string text;  ///< the new HELLO; "{plain}" for the plain listing as it is
  bool refused;
  std::string told;  ///< a part of standard error
};

TEST_F(RoundTrip, ReplacingRefusesToDropWhatThePlainListingHid) {
  const std::string plain = run_disk({"list", disk(), "HELLO"}).out;
  const Replacement cases[] = {
      {"the plain listing put back", plain, true,
       "HELLO: replacing it would drop 3 bytes of lines 10, 20 and 30 that a plain listing "
       "cannot show"},
      {"one line edited, the others as listed",
       " 10  PRINT \"␄BLOAD GAME\"\r\n"
       " 20  PRINT \"␄BLOAD GAME\"\r\n"
       " 30  PRINT \"BLOAD OTHER\"\r\n",
       true, "drop 1 byte of line 30 that"},
      {"lines edited keeping their escapes",
       " 10  PRINT \"␄BLOAD GAME2\"\r\n"
       " 20  PRINT \"␄BLOAD GAME\": END \r\n"
       " 30  PRINT \"␄\"\r\n",
       false, ""},
      {"lines deleted", " 10  PRINT \"␄BLOAD GAME\"\r\n", false, ""},
      {"lines renumbered", " 11  PRINT \"HI\"\r\n", false, ""},
  };
  for (const Replacement& replacement : cases) {
    SCOPED_TRACE(replacement.why);
    const std::string before = folder_.read("disk.dsk");
    const DiskRun put = put_over_hello(replacement.text);
    EXPECT_EQ(put.status, replacement.refused ? 1 : 0) << put.err;
    EXPECT_PRED2(contains, put.err, replacement.told);
    if (replacement.refused) {
      EXPECT_EQ(folder_.read("disk.dsk"), before);
      EXPECT_EQ(put_over_hello(replacement.text, {"--force"}).status, 0);
    }
    folder_.write("HELLO.BAS", program_of_lines(3, kBoot));
    ASSERT_EQ(run_disk({"put", disk(), file("HELLO.BAS"), "--replace", "--force"}).status, 0);
  }
}

TEST_F(RoundTrip, ReplacingRefusesToDropBytesAfterTheProgramsEnd) {
  folder_.write("TOOL.BAS", program_of_lines(2, "HI") + std::string("\xA9\x00\x60", 3));
  ASSERT_EQ(run_disk({"put", disk(), file("TOOL.BAS")}).status, 0);
  const std::string before = folder_.read("disk.dsk");
  folder_.write("tool.axl", run_disk({"list", disk(), "TOOL", "--lossless"}).out);
  const DiskRun put = run_disk({"put", disk(), file("tool.axl"), "--as", "TOOL", "--replace"});
  EXPECT_EQ(put.status, 1);
  EXPECT_PRED2(contains, put.err,
               "TOOL: replacing it would drop the 3 bytes after the program's end");
  EXPECT_EQ(folder_.read("disk.dsk"), before);
  // The same image again keeps them: nothing to refuse; zero bytes after the end hold
  // nothing to lose.
  EXPECT_EQ(run_disk({"put", disk(), file("TOOL.BAS"), "--replace"}).status, 0);
  folder_.write("PAD.BAS", program_of_lines(2, "HI") + std::string(2, '\0'));
  ASSERT_EQ(run_disk({"put", disk(), file("PAD.BAS")}).status, 0);
  folder_.write("pad.axl", run_disk({"list", disk(), "PAD", "--lossless"}).out);
  EXPECT_EQ(run_disk({"put", disk(), file("pad.axl"), "--as", "PAD", "--replace"}).status, 0);
}

struct Refused {
  const char* why;
  std::string bytes;
  const char* told;
};

// 4000 lines of PRINT: a program past the bytes verdanix reads.
std::string past_the_read_limit() {
  std::string text;
  for (int line = 0; line < 4000; ++line) {
    text += std::to_string(line) + " PRINT \"0123456789\"\n";
  }
  return text;
}

TEST_F(RoundTrip, PutAndTokeniseTakeOnlyWhatIsAProgram) {
  const Refused cases[] = {
      {"past the read limit", past_the_read_limit(),
       "x: line 4000: the program would be 72002 bytes, more than the 32750 verdanix reads;"},
      {"curly quotes", "10 PRINT \xE2\x80\x9CSMART\xE2\x80\x9D\n",
       "x: line 1: the character U+201C, which no Applesoft program holds"},
      {"Latin-1", "10 PRINT \"OK\"\n20 PRINT \"caf\xE9\"\n",
       "x: line 2: the byte $E9, which is no UTF-8 text"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "1\0"
                   "0\0 \0E\0N\0D\0",
                   14),
       "x: "},
      {"a binary", std::string("\x4C\x00\x60\x20\xED\xFD\x00\x01", 8), "x: "},
  };
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.why);
    folder_.write("x", refused.bytes);
    const std::string before = folder_.read("disk.dsk");
    const DiskRun put = run_disk({"put", disk(), file("x")});
    EXPECT_EQ(put.status, 1);
    EXPECT_PRED2(contains, put.err, refused.told);
    EXPECT_EQ(folder_.read("disk.dsk"), before);
  }
  const DiskRun binary = run_disk({"put", disk(), file("x")});
  EXPECT_PRED2(contains, binary.err,
               "x: it holds a 0 byte, so it is no text, but no program image either: no zero "
               "link ends its lines");
  folder_.write("curly.txt", "10 PRINT \xE2\x80\x9CSMART\xE2\x80\x9D\n");
  const DiskRun tokenised = run_disk({"tokenise", file("curly.txt")});
  EXPECT_EQ(tokenised.status, 1);
  EXPECT_EQ(tokenised.out, "");
  EXPECT_EQ(tokenised.err, "verdanix-disk: " + file("curly.txt") +
                               ": line 1: the character U+201C, which no Applesoft program "
                               "holds\n");
}

}  // namespace
}  // namespace verdanix::doubles
