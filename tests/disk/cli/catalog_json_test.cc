// The JSON catalog read back by a small strict parser: one well-formed document whatever
// the number of files and problems, with the members in their order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/disk_run.h"

namespace verdanix::doubles {
namespace {

// A JSON value: what it is and what it holds.
struct Json {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;  ///< a number's digits or a string's bytes
  std::vector<Json> items;
  // An object's members in their order (names and values apart: a vector may hold the
  // type it is a member of, a pair may not).
  std::vector<std::string> member_names;
  std::vector<Json> member_values;

  const Json& operator[](const std::string& name) const {
    for (std::size_t i = 0; i < member_names.size(); ++i) {
      if (member_names[i] == name) {
        return member_values[i];
      }
    }
    throw std::runtime_error("no member " + name);
  }
  std::vector<std::string> keys() const { return member_names; }
};

// Accepts exactly what RFC 8259 allows (numbers as unsigned integers, which is all the
// catalog writes) and throws at the first thing it does not.
class JsonParser {
 public:
  explicit JsonParser(std::string text) : text_(std::move(text)) {}

  Json document() {
    Json value = parse_value();
    skip_blanks();
    if (at_ != text_.size()) {
      fail("text after the document");
    }
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(what + " at byte " + std::to_string(at_));
  }
  void skip_blanks() {
    while (at_ < text_.size() && std::string(" \t\r\n").find(text_[at_]) != std::string::npos) {
      ++at_;
    }
  }
  char peek() {
    skip_blanks();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  void expect(char wanted) {
    if (peek() != wanted) {
      fail(std::string("expected '") + wanted + "'");
    }
    ++at_;
  }
  bool word(const std::string& wanted) {
    if (text_.compare(at_, wanted.size(), wanted) != 0) {
      return false;
    }
    at_ += wanted.size();
    return true;
  }

  Json parse_value() {
    Json value;
    const char first = peek();
    if (first == '{') {
      value.kind = Json::Kind::object;
      ++at_;
      if (peek() == '}') {
        ++at_;
        return value;
      }
      for (;;) {
        std::string key = parse_string();
        expect(':');
        value.member_names.push_back(std::move(key));
        value.member_values.push_back(parse_value());
        if (peek() != ',') {
          break;
        }
        ++at_;
      }
      expect('}');
    } else if (first == '[') {
      value.kind = Json::Kind::array;
      ++at_;
      if (peek() == ']') {
        ++at_;
        return value;
      }
      for (;;) {
        value.items.push_back(parse_value());
        if (peek() != ',') {
          break;
        }
        ++at_;
      }
      expect(']');
    } else if (first == '"') {
      value.kind = Json::Kind::string;
      value.text = parse_string();
    } else if (first >= '0' && first <= '9') {
      value.kind = Json::Kind::number;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        value.text.push_back(text_[at_++]);
      }
      if (value.text.size() > 1 && value.text[0] == '0') {
        fail("a number with a leading zero");
      }
    } else if (word("true")) {
      value.kind = Json::Kind::boolean;
      value.boolean = true;
    } else if (word("false")) {
      value.kind = Json::Kind::boolean;
    } else if (word("null")) {
      value.kind = Json::Kind::null;
    } else {
      fail("no value");
    }
    return value;
  }

  std::string parse_string() {
    expect('"');
    std::string bytes;
    while (at_ < text_.size() && text_[at_] != '"') {
      const auto byte = static_cast<unsigned char>(text_[at_++]);
      if (byte < 0x20) {
        fail("a control byte in a string");
      }
      if (byte != '\\') {
        bytes.push_back(static_cast<char>(byte));
        continue;
      }
      const char escape = at_ < text_.size() ? text_[at_++] : '\0';
      if (escape == 'u') {
        if (at_ + 4 > text_.size()) {
          fail("a cut \\u escape");
        }
        const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
        at_ += 4;
        if (code > 0xFF) {
          fail("a code point this catalog never writes");
        }
        bytes.push_back(static_cast<char>(code));
      } else if (escape == '"' || escape == '\\' || escape == '/') {
        bytes.push_back(escape);
      } else {
        fail("an unknown escape");
      }
    }
    expect('"');
    return bytes;
  }

  std::string text_;
  std::size_t at_ = 0;
};

const std::vector<std::string> kCatalogKeys = {
    "image", "container", "file_system", "volume", "free", "total", "unit", "files", "problems"};
const std::vector<std::string> kFileKeys = {
    "name", "host_name", "type",    "type_code", "locked",  "access",   "length",
    "used", "applesoft", "problem", "aux",       "created", "modified", "report"};

Json catalog_of(const Bytes& image, const std::string& name) {
  ScratchFolder folder;
  folder.write(name, image);
  const DiskRun run = run_disk({"catalog", "--json", folder.file(name)});
  EXPECT_EQ(run.out.empty() ? '\0' : run.out.back(), '\n');
  try {
    return JsonParser(run.out).document();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << run.out;
    return Json{};
  }
}

// Fourteen files filling two catalog sectors, one of them damaged, and a catalog chain
// that loops.
TEST(CatalogJson, ADosCatalogOfSeveralFilesIsOneDocument) {
  Dos33Writer writer;
  for (int number = 1; number <= 13; ++number) {
    writer.add({"F" + std::to_string(number), 0x02, number == 2,
                with_length_prefix(program_of_lines(number))});
  }
  writer.add({"NOTES", 0x00, false, "NOTE\r"});
  writer.catalog_entry(2)[0] = 40;  // F3's list off the disk
  writer.sector(17, 14)[1] = 17;    // the catalog loops back to its first sector
  writer.sector(17, 14)[2] = 15;
  const Json catalog = catalog_of(writer.image(), "d.dsk");
  ASSERT_EQ(catalog.kind, Json::Kind::object);
  EXPECT_EQ(catalog.keys(), kCatalogKeys);
  EXPECT_EQ(catalog["file_system"].text, "DOS 3.3");
  EXPECT_EQ(catalog["container"].text, "140 KB image, DOS order");
  EXPECT_EQ(catalog["free"].text, std::to_string(528 - 14 * 2));
  EXPECT_EQ(catalog["total"].text, "560");
  const Json& files = catalog["files"];
  ASSERT_EQ(files.items.size(), 14U);
  for (const Json& file : files.items) {
    EXPECT_EQ(file.keys(), kFileKeys);
  }
  EXPECT_EQ(files.items[1]["locked"].boolean, true);
  EXPECT_EQ(files.items[1]["access"].text, "*");
  EXPECT_EQ(files.items[0]["locked"].boolean, false);
  EXPECT_EQ(files.items[2]["problem"].text,
            "its track/sector list points off the disk (track 40, sector 4)");
  EXPECT_EQ(files.items[2]["length"].kind, Json::Kind::null);
  EXPECT_EQ(files.items[3]["problem"].kind, Json::Kind::null);
  EXPECT_EQ(files.items[13]["name"].text, "NOTES");
  EXPECT_EQ(files.items[13]["applesoft"].boolean, false);
  EXPECT_EQ(files.items[13]["length"].text, "256");
  ASSERT_EQ(catalog["problems"].items.size(), 1U);
  EXPECT_EQ(catalog["problems"].items[0].text,
            "the catalog chain loops back to track 17, sector 15");
}

// Two directories whose chains loop: two problems, and the files around them.
TEST(CatalogJson, AProdosCatalogWithSeveralProblemsIsOneDocument) {
  ProdosWriter writer("JSON", 280);
  writer.add_file("FIRST", 0xFC, program_of_lines(2));
  writer.add_directory("ONE");
  writer.add_file("ONE/INSIDE", 0xFC, program_of_lines(1));
  writer.add_directory("TWO");
  writer.add_file("LAST", 0x04, "TEXT");
  for (const std::uint32_t key : {8U, 10U}) {  // the directories' key blocks
    ASSERT_EQ(writer.block(key)[4] >> 4, 0xE);
    writer.block(key)[2] = static_cast<std::uint8_t>(key);
  }
  const Json catalog = catalog_of(writer.image(), "p.po");
  ASSERT_EQ(catalog.kind, Json::Kind::object);
  EXPECT_EQ(catalog.keys(), kCatalogKeys);
  EXPECT_EQ(catalog["volume"].text, "/JSON");
  std::vector<std::string> names;
  for (const Json& file : catalog["files"].items) {
    EXPECT_EQ(file.keys(), kFileKeys);
    names.push_back(file["name"].text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "ONE", "ONE/INSIDE", "TWO", "LAST"}));
  EXPECT_EQ(catalog["files"].items[2]["host_name"].text, "ONE%2FINSIDE");
  const Json& problems = catalog["problems"];
  ASSERT_EQ(problems.items.size(), 2U);
  EXPECT_EQ(problems.items[0].text, "directory ONE: its chain loops back to block 8");
  EXPECT_EQ(problems.items[1].text, "directory TWO: its chain loops back to block 10");
}

TEST(CatalogJson, AnEmptyVolumeHasEmptyLists) {
  const Json catalog = catalog_of(ProdosWriter("EMPTY", 280).image(), "e.po");
  ASSERT_EQ(catalog.kind, Json::Kind::object);
  EXPECT_EQ(catalog["files"].kind, Json::Kind::array);
  EXPECT_TRUE(catalog["files"].items.empty());
  EXPECT_TRUE(catalog["problems"].items.empty());
  EXPECT_EQ(catalog["free"].text, "273");
}

// A zip of program and other files, named as the archive tools name them (NAME#ttaaaa,
// any hex digit in either case): the archive's own files, counted in files, each using
// one; a name whose suffix is no such number is no file of the volume.
TEST(CatalogJson, AnArchivesOwnFilesAreCountedInFilesTextAndJsonAlike) {
  const Bytes program = program_of_lines(2);  // 28 bytes
  const Bytes zip = zip_stored({{"DEMO#fc0801", program, "", ""},
                                {"DATA#069a9f", "1234", "", ""},
                                {"UP#FC09A0", program, "", ""},
                                {"BAD#fc08g1", program, "", ""},
                                {"SHORT#fc080", program, "", ""}});
  const Json catalog = catalog_of(zip, "files.zip");
  ASSERT_EQ(catalog.kind, Json::Kind::object);
  EXPECT_EQ(catalog["unit"].text, "files");
  EXPECT_EQ(catalog["total"].text, "3");
  EXPECT_EQ(catalog["free"].kind, Json::Kind::null);
  struct Listed {
    const char* name;
    const char* type_code;
    const char* aux;
    const char* length;
  };
  const Listed listed[] = {
      {"DEMO", "252", "2049", "28"}, {"DATA", "6", "39583", "4"}, {"UP", "252", "2464", "28"}};
  const Json& files = catalog["files"];
  ASSERT_EQ(files.items.size(), std::size(listed));
  for (std::size_t index = 0; index < files.items.size(); ++index) {
    SCOPED_TRACE(listed[index].name);
    EXPECT_EQ(files.items[index]["name"].text, listed[index].name);
    EXPECT_EQ(files.items[index]["type_code"].text, listed[index].type_code);
    EXPECT_EQ(files.items[index]["aux"].text, listed[index].aux);
    EXPECT_EQ(files.items[index]["length"].text, listed[index].length);
    EXPECT_EQ(files.items[index]["used"].text, "1");
  }
  ScratchFolder folder;
  folder.write("files.zip", zip);
  const DiskRun text = run_disk({"catalog", folder.file("files.zip")});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "zip archive volume files (the archive's own files)\n"
            "Free: ? of 3 files\n"
            "Type Flags    Length  Used   Aux Name\n"
            "BAS               28     1 $0801 DEMO\n"
            "BIN                4     1 $9A9F DATA\n"
            "BAS               28     1 $09A0 UP\n");
  // Extracted, each is named again as it came, its hex digits in small letters.
  ScratchFolder out;
  const DiskRun extracted =
      run_disk({"extract", "--all", folder.file("files.zip"), "-o", out.path()});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(out.names(), (std::vector<std::string>{"DATA#069a9f", "DEMO#fc0801", "UP#fc09a0"}));
  EXPECT_EQ(out.read("DATA#069a9f"), "1234");
}

// The parser itself refuses what is not JSON, such as a comma too many or too few.
TEST(CatalogJson, TheParserRefusesWhatIsNotJson) {
  for (const std::string bad : {"[1,]", "[1 2]", "{\"a\": 1,}", "{\"a\" 1}", "[01]", "\"a\x01\"",
                                "[1] x", "{\"a\": [1, 2}", ""}) {
    EXPECT_THROW(JsonParser(bad).document(), std::runtime_error) << bad;
  }
  EXPECT_EQ(JsonParser("{\"a\": [1, true, null, \"\\u00e9\"]}").document()["a"].items.size(), 4U);
}

}  // namespace
}  // namespace verdanix::doubles
