// ProDOS volumes read from disks in memory: the volume directory header, the entries and
// their types, the free count, the walk through subdirectories and the files behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fs_support.h"

namespace verdanix::doubles {
namespace {

constexpr std::size_t kEntryLength = 0x27;

// Entry `slot` of a directory block (slot 0 is the header of the first block).
std::uint8_t* entry_in(ProdosWriter& writer, std::uint32_t block, std::size_t slot) {
  return writer.block(block) + 4 + slot * kEntryLength;
}

std::vector<std::string> names_of(const disk::VolumeCatalog& catalog) {
  std::vector<std::string> names;
  for (const disk::CatalogEntry& entry : catalog.entries) {
    names.push_back(entry.name);
  }
  return names;
}

struct TypeCase {
  int code;
  const char* name;
};

TEST(ProdosCatalog, NamesEachTypeAndOnlyBasIsApplesoft) {
  // The type names ProDOS gives its file types, and hex for any other.
  const TypeCase types[] = {{0x00, "NON"}, {0x01, "BAD"}, {0x04, "TXT"}, {0x06, "BIN"},
                            {0x0F, "DIR"}, {0x19, "ADB"}, {0x1A, "AWP"}, {0x1B, "ASP"},
                            {0xEF, "PAS"}, {0xF0, "CMD"}, {0xFA, "INT"}, {0xFB, "IVR"},
                            {0xFC, "BAS"}, {0xFD, "VAR"}, {0xFE, "REL"}, {0xFF, "SYS"},
                            {0x2B, "$2B"}, {0xF1, "$F1"}, {0x05, "$05"}};
  ProdosWriter writer("TYPES", 280);
  for (const TypeCase& type : types) {
    writer.add_file("T" + std::to_string(type.code), type.code, "DATA");
  }
  writer.add_directory("SUB");
  OpenedDisk disk(writer.image(), "types.po");
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  ASSERT_EQ(catalog.entries.size(), std::size(types) + 1);
  for (std::size_t i = 0; i < std::size(types); ++i) {
    const disk::CatalogEntry& entry = catalog.entries[i];
    EXPECT_EQ(entry.type, types[i].name);
    EXPECT_EQ(entry.type_code, types[i].code);
    EXPECT_EQ(entry.dialect == BasicDialect::applesoft, types[i].code == 0xFC) << entry.name;
    EXPECT_FALSE(entry.directory);
  }
  const disk::CatalogEntry& directory = catalog.entries.back();
  EXPECT_EQ(directory.type, "DIR");
  EXPECT_EQ(directory.type_code, 0x0F);
  EXPECT_TRUE(directory.directory);
  EXPECT_EQ(directory.dialect, BasicDialect::none);
}

TEST(ProdosCatalog, ShowsNameAccessLengthAndBlocksOfEachEntry) {
  ProdosWriter writer("TESTVOL", 400);
  writer.add_file("HELLO", 0xFC, program_of_lines(3));
  writer.add_file("LOCKED", 0xFC, "L", ProdosWriter::Storage::automatic, true);
  writer.add_file("LONG", 0x06, Bytes(70000, 'x'));
  writer.add_directory("GAMES");
  writer.add_file("GAMES/PONG", 0xFC, program_of_lines(1));
  writer.add_file("GONE", 0x04, "X");
  writer.add_file("LAST", 0x04, "X");
  entry_in(writer, 2, 5)[0] = 0;  // GONE deleted
  const std::pair<std::uint8_t, const char*> access[] = {
      {0xC3, "DN--WR"}, {0x01, "-----R"}, {0x02, "----W-"}, {0x40, "-N----"}, {0x80, "D-----"}};
  for (const auto& [bits, letters] : access) {
    SCOPED_TRACE(letters);
    entry_in(writer, 2, 6)[0x1E] = bits;
    OpenedDisk disk(writer.image(), "test.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    EXPECT_EQ(disk::describe(catalog.kind), "ProDOS");
    EXPECT_EQ(catalog.volume, "/TESTVOL");
    EXPECT_EQ(catalog.unit, "blocks");
    EXPECT_EQ(catalog.total, 400U);
    EXPECT_TRUE(catalog.problems.empty());
    ASSERT_EQ(names_of(catalog),
              (std::vector<std::string>{"HELLO", "LOCKED", "LONG", "GAMES", "GAMES/PONG", "LAST"}));
    const disk::CatalogEntry& hello = catalog.entries[0];
    EXPECT_EQ(hello.access, "DNB-WR");
    EXPECT_FALSE(hello.locked);
    EXPECT_EQ(hello.length, std::optional<std::uint64_t>(program_of_lines(3).size()));
    EXPECT_EQ(hello.used, 1U);
    const disk::CatalogEntry& locked = catalog.entries[1];
    EXPECT_EQ(locked.access, "--B--R");
    EXPECT_TRUE(locked.locked);
    const disk::CatalogEntry& long_file = catalog.entries[2];
    EXPECT_EQ(long_file.length, std::optional<std::uint64_t>(70000));
    EXPECT_EQ(long_file.used, 137U + 1);  // 137 data blocks and the index block
    const disk::CatalogEntry& last = catalog.entries[5];
    EXPECT_EQ(last.access, letters);
    // Locked: neither destroy, rename nor write allowed.
    EXPECT_EQ(last.locked, (bits & 0xC2) == 0);
    EXPECT_EQ(disk.volume().read_program(catalog.entries[4]).bytes, program_of_lines(1));
  }
}

// The bitmap has a bit a block, set when it is free, from the block the header names on;
// bits past the last block are not blocks.
TEST(ProdosCatalog, CountsTheFreeBlocksOfTheBitmap) {
  struct FreeCase {
    const char* label;
    std::uint32_t blocks;
    std::uint32_t used;  ///< boot blocks, volume directory, bitmap, and one file's block
  };
  const FreeCase cases[] = {
      {"a 140 KB disk", 280, 2 + 4 + 1 + 1},
      {"not a whole number of bytes of bits", 283, 2 + 4 + 1 + 1},
      {"two bitmap blocks", 5000, 2 + 4 + 2 + 1},
      {"bitmap blocks all used", 8192, 2 + 4 + 2 + 1},
  };
  for (const FreeCase& free : cases) {
    SCOPED_TRACE(free.label);
    ProdosWriter writer("FREE", free.blocks);
    writer.add_file("F", 0xFC, "X");
    // The bits after the last block of the last bitmap block are set: they count for nothing.
    const std::uint32_t last_bitmap = 6 + (free.blocks - 1) / 4096;
    for (std::uint32_t bit = free.blocks; bit % 4096 != 0; ++bit) {
      writer.block(last_bitmap)[(bit % 4096) / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
    OpenedDisk disk(writer.image(), "free.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    EXPECT_EQ(catalog.total, free.blocks);
    EXPECT_EQ(catalog.free, std::optional<std::uint32_t>(free.blocks - free.used));
  }
  ProdosWriter writer("FREE", 280);
  writer.block(2)[4 + 0x23] = 0xFF;  // the bitmap outside the volume
  writer.block(2)[4 + 0x24] = 0xFF;
  OpenedDisk disk(writer.image(), "free.po");
  ASSERT_TRUE(disk.opened()) << disk.why();
  EXPECT_EQ(disk.volume().read_catalog().free, std::nullopt);
}

// Directories are read 32 levels deep; one below that is listed, and what it holds is not.
TEST(ProdosCatalog, ReadsDirectoriesDownTo32Levels) {
  for (int levels : {32, 33}) {
    SCOPED_TRACE(levels);
    ProdosWriter writer("DEEP", 280);
    std::string path;
    for (int level = 1; level <= levels; ++level) {
      path += (level == 1 ? "D" : "/D") + std::to_string(level);
      writer.add_directory(path);
    }
    writer.add_file(path + "/HELLO", 0xFC, program_of_lines(2));
    OpenedDisk disk(writer.image(), "deep.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    const std::vector<std::string> names = names_of(catalog);
    ASSERT_FALSE(names.empty());
    if (levels == 32) {
      EXPECT_EQ(names.size(), 33U);
      EXPECT_EQ(names.back(), path + "/HELLO");
      EXPECT_TRUE(catalog.problems.empty());
    } else {
      EXPECT_EQ(names.size(), 33U);
      EXPECT_EQ(names.back(), path);
      ASSERT_EQ(catalog.problems.size(), 1U);
      EXPECT_EQ(catalog.problems[0], "directory " + path.substr(0, path.rfind('/')) +
                                         ": directories nest deeper than 32 levels");
    }
  }
}

// A directory's entries may fill several blocks of its chain.
TEST(ProdosCatalog, ReadsEveryBlockOfADirectory) {
  ProdosWriter writer("MANY", 280);
  writer.add_directory("SUB");
  std::vector<std::string> expected = {"SUB"};
  for (int number = 1; number <= 40; ++number) {
    writer.add_file("F" + std::to_string(number), 0x04, "X");
    writer.add_file("SUB/G" + std::to_string(number), 0x04, "X");
  }
  for (int number = 1; number <= 40; ++number) {
    expected.push_back("SUB/G" + std::to_string(number));
  }
  for (int number = 1; number <= 40; ++number) {
    expected.push_back("F" + std::to_string(number));
  }
  OpenedDisk disk(writer.image(), "many.po");
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  EXPECT_EQ(names_of(catalog), expected);
  EXPECT_TRUE(catalog.problems.empty());
}

// A 32 MB volume whose directory holds `entries` files (one data block shared by all, as
// a made disk may have it), its file count kept in its 16 bits as ProDOS keeps it.
Bytes volume_of_entries(std::size_t entries) {
  constexpr std::uint32_t kBlocks = 65535;
  constexpr std::size_t kPerBlock = 13;
  Bytes image(std::size_t{kBlocks} * 512, '\0');
  auto block = [&](std::uint32_t number) {
    return reinterpret_cast<std::uint8_t*>(image.data()) + std::size_t{number} * 512;
  };
  auto put_word = [](std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
  };
  const std::uint32_t directory_blocks =
      static_cast<std::uint32_t>(1 + (entries - (kPerBlock - 1) + kPerBlock - 1) / kPerBlock);
  const std::uint32_t bitmap = 2 + directory_blocks;
  const std::uint32_t data = bitmap + 16;
  for (std::uint32_t number = 0; number < directory_blocks; ++number) {
    put_word(block(2 + number), number == 0 ? 0 : 1 + number);
    put_word(block(2 + number) + 2, number + 1 == directory_blocks ? 0 : 3 + number);
  }
  std::uint8_t* header = block(2) + 4;
  header[0] = 0xF4;
  std::copy_n("MANY", 4, header + 1);
  header[0x1F] = kEntryLength;
  header[0x20] = kPerBlock;
  put_word(header + 0x21, static_cast<std::uint32_t>(entries & 0xFFFF));
  put_word(header + 0x23, bitmap);
  put_word(header + 0x25, kBlocks);
  for (std::size_t index = 0; index < entries; ++index) {
    const std::size_t slot = index + 1;  // after the header
    std::uint8_t* entry = block(2 + static_cast<std::uint32_t>(slot / kPerBlock)) + 4 +
                          (slot % kPerBlock) * kEntryLength;
    const std::string name = "F" + std::to_string(index);
    entry[0] = static_cast<std::uint8_t>(0x10 | name.size());
    std::copy(name.begin(), name.end(), entry + 1);
    entry[0x10] = 0x04;
    put_word(entry + 0x11, data);
    put_word(entry + 0x13, 1);
    entry[0x15] = 1;
    entry[0x1E] = 0xE3;
    put_word(entry + 0x25, 2);
  }
  return image;
}

// A directory of exactly 65,536 entries (its 16-bit file count reading 0) is read whole
// and without a word; one more is told, and the 65,536 read are there.
TEST(ProdosCatalog, ReadsAllOf65536EntriesAndTellsOfMore) {
  for (const std::size_t entries : {std::size_t{65536}, std::size_t{65537}}) {
    SCOPED_TRACE(entries);
    OpenedDisk disk(volume_of_entries(entries), "many.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    ASSERT_EQ(catalog.entries.size(), 65536u);
    EXPECT_EQ(catalog.entries.back().name, "F65535");
    if (entries == 65536) {
      EXPECT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    } else {
      ASSERT_EQ(catalog.problems.size(), 1u);
      EXPECT_EQ(catalog.problems[0],
                "the volume directory: more than 65536 entries; the rest are not read");
    }
  }
}

TEST(ProdosCatalog, ASubdirectoryWithoutItsHeaderIsReported) {
  ProdosWriter writer("BAD", 280);
  writer.add_directory("SUB");
  writer.add_file("SUB/F", 0x04, "X");
  writer.add_file("AFTER", 0x04, "X");
  const std::uint32_t key = entry_in(writer, 2, 1)[0x11];
  writer.block(key)[4] = static_cast<std::uint8_t>(0xF0 | 3);  // a volume's header
  OpenedDisk disk(writer.image(), "bad.po");
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  EXPECT_EQ(names_of(catalog), (std::vector<std::string>{"SUB", "AFTER"}));
  EXPECT_EQ(catalog.problems,
            std::vector<std::string>{"directory SUB: block " + std::to_string(key) +
                                     " holds no directory header"});
}

struct HeaderCase {
  const char* label;
  std::size_t offset;  ///< in block 2
  std::uint8_t value;
  bool recognised;
};

// Block 2 is a volume directory when it starts a chain, holds a volume header with a name,
// lays out entries that fit a block and counts more blocks than the boot blocks.
const HeaderCase kHeaders[] = {
    {"as written", 0, 0, true},
    {"a block before it", 0, 3, false},
    {"a subdirectory's header", 4, 0xE7, false},
    {"no name", 4, 0xF0, false},
    {"entries of 38 bytes", 4 + 0x1F, 0x26, false},
    {"entries of 40 bytes, 13 a block", 4 + 0x1F, 0x28, false},
    {"12 entries a block", 4 + 0x20, 12, true},
    {"14 entries a block", 4 + 0x20, 14, false},
    {"no entries a block", 4 + 0x20, 0, false},
    {"3 blocks", 4 + 0x25, 3, true},
    {"2 blocks", 4 + 0x25, 2, false},
};

TEST(ProdosVolume, IsRecognisedByItsVolumeDirectoryHeader) {
  for (const HeaderCase& header : kHeaders) {
    SCOPED_TRACE(header.label);
    ProdosWriter writer("VOL", 280);
    writer.block(2)[header.offset] = header.value;
    if (header.offset == 4 + 0x25) {
      writer.block(2)[4 + 0x26] = 0;
    }
    OpenedDisk disk(writer.image(), "vol.po");
    ASSERT_EQ(disk.opened(), header.recognised) << disk.why();
    if (!header.recognised) {
      EXPECT_EQ(disk.why(), "140 KB image with no DOS 3.3, DOS 3.2 or ProDOS file system on it");
    }
  }
}

// A program may be as long as the machine's memory, no longer.
TEST(ProdosFiles, AProgramIsAtMost64Kb) {
  for (std::size_t length : {65536, 65537}) {
    SCOPED_TRACE(length);
    Bytes program(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
      program[i] = static_cast<char>(i % 251);
    }
    ProdosWriter writer("BIG", 400);
    writer.add_file("BIG", 0xFC, program);
    OpenedDisk disk(writer.image(), "big.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    const disk::ProgramBytes read = disk.volume().read_program(catalog.entries.at(0));
    if (length == 65536) {
      EXPECT_EQ(read.problem, "");
      EXPECT_EQ(read.bytes, program);
    } else {
      EXPECT_EQ(read.problem, "its length of 65537 bytes is more than an Applesoft program can be");
      EXPECT_EQ(read.bytes, "");
    }
  }
}

// Each storage type reaches its data its own way: a seedling is one block, a sapling an
// index block of them, a tree a master index block of index blocks.
TEST(ProdosFiles, EachStorageTypeGivesTheWholeFile) {
  const Bytes program = program_of_lines(120, "STORAGE");  // several blocks
  const ProdosWriter::Storage storages[] = {ProdosWriter::Storage::automatic,
                                            ProdosWriter::Storage::sapling,
                                            ProdosWriter::Storage::tree};
  for (ProdosWriter::Storage storage : storages) {
    ProdosWriter writer("KINDS", 280);
    writer.add_file("SMALL", 0xFC, "\x01\x02", storage);
    writer.add_file("LARGER", 0xFC, program, storage);
    OpenedDisk disk(writer.image(), "kinds.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    EXPECT_EQ(disk.volume().read_program(catalog.entries.at(0)).bytes, "\x01\x02");
    EXPECT_EQ(disk.volume().read_program(catalog.entries.at(1)).bytes, program);
    // And again: a file read before does not change what the next read gives.
    EXPECT_EQ(disk.volume().read_program(catalog.entries.at(0)).bytes, "\x01\x02");
  }
}

// Where a file's index names no block, or it runs past its one block, it reads as zeros.
TEST(ProdosFiles, AHoleReadsAsZeros) {
  const Bytes data(3 * 512, 'D');
  const Bytes hole(512, '\0');
  struct HoleCase {
    const char* label;
    ProdosWriter::Storage storage;
    std::size_t pointer;  ///< the key block's pointer cleared, or the index block's
    Bytes expected;
  };
  const HoleCase cases[] = {
      {"a sapling's second block", ProdosWriter::Storage::sapling, 1,
       data.substr(0, 512) + hole + data.substr(1024)},
      {"a tree's first index block", ProdosWriter::Storage::tree, 0, hole + hole + hole},
  };
  for (const HoleCase& hole_case : cases) {
    SCOPED_TRACE(hole_case.label);
    ProdosWriter writer("HOLES", 280);
    const std::uint32_t key = writer.add_file("F", 0xFC, data, hole_case.storage);
    writer.block(key)[hole_case.pointer] = 0;
    writer.block(key)[256 + hole_case.pointer] = 0;
    OpenedDisk disk(writer.image(), "holes.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    const disk::ProgramBytes read = disk.volume().read_program(catalog.entries.at(0));
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.bytes, hole_case.expected);
  }
  // A seedling whose length runs past its block: zeros after it, not the next block.
  ProdosWriter writer("HOLES", 280);
  writer.add_file("SEED", 0xFC, Bytes(100, 'S'));
  writer.add_file("NEXT", 0xFC, Bytes(512, 'N'));
  entry_in(writer, 2, 1)[0x16] = 0x02;  // length 0x264: 612 bytes
  OpenedDisk disk(writer.image(), "holes.po");
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  EXPECT_EQ(disk.volume().read_program(catalog.entries.at(0)).bytes,
            Bytes(100, 'S') + Bytes(512, '\0'));
}

// Only seedlings, saplings and trees hold a plain file's data: an entry of another storage
// type is no program, and reading it says why.
TEST(ProdosFiles, OnlyTheThreePlainStorageTypesHoldAProgram) {
  for (int storage = 1; storage <= 5; ++storage) {
    SCOPED_TRACE(storage);
    ProdosWriter writer("KINDS", 280);
    writer.add_file("P", 0xFC, "\x01\x02");
    std::uint8_t* entry = entry_in(writer, 2, 1);
    entry[0] = static_cast<std::uint8_t>((storage << 4) | 1);
    OpenedDisk disk(writer.image(), "kinds.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    ASSERT_EQ(catalog.entries.size(), 1U);
    EXPECT_EQ(catalog.entries[0].dialect == BasicDialect::applesoft, storage <= 3);
    EXPECT_FALSE(catalog.entries[0].directory);
    const disk::ProgramBytes read = disk.volume().read_program(catalog.entries[0]);
    if (storage == 1) {
      EXPECT_EQ(read.bytes, "\x01\x02");
    } else if (storage > 3) {
      EXPECT_EQ(read.problem,
                "its storage type " + std::to_string(storage) + " holds no plain file");
      EXPECT_EQ(read.bytes, "");
    }
  }
}

struct PointerCase {
  const char* label;
  ProdosWriter::Storage storage;
  bool in_key_entry;    ///< the entry's key block is changed, else the first pointer in it
  std::uint32_t block;  ///< what it is changed to
  const char* problem;
};

const PointerCase kPointers[] = {
    {"a seedling's block outside", ProdosWriter::Storage::automatic, true, 280,
     "its data block lies outside the volume (block 280)"},
    {"a sapling's index block 0", ProdosWriter::Storage::sapling, true, 0,
     "its index block is block 0 (the boot block)"},
    {"a sapling's index block outside", ProdosWriter::Storage::sapling, true, 280,
     "its index block lies outside the volume (block 280)"},
    {"a sapling's data block outside", ProdosWriter::Storage::sapling, false, 280,
     "its index block points outside the volume (block 280)"},
    {"a tree's master index block outside", ProdosWriter::Storage::tree, true, 281,
     "its master index block lies outside the volume (block 281)"},
    {"a tree's index block outside", ProdosWriter::Storage::tree, false, 280,
     "its index block lies outside the volume (block 280)"},
};

TEST(ProdosFiles, APointerOutsideTheVolumeIsReported) {
  for (const PointerCase& pointer : kPointers) {
    SCOPED_TRACE(pointer.label);
    ProdosWriter writer("PTRS", 280);
    // One block for the seedling, two for the others.
    const std::size_t length = pointer.storage == ProdosWriter::Storage::automatic ? 300 : 700;
    const std::uint32_t key = writer.add_file("F", 0xFC, Bytes(length, 'F'), pointer.storage);
    if (pointer.in_key_entry) {
      entry_in(writer, 2, 1)[0x11] = static_cast<std::uint8_t>(pointer.block & 0xFF);
      entry_in(writer, 2, 1)[0x12] = static_cast<std::uint8_t>(pointer.block >> 8);
    } else {
      writer.block(key)[0] = static_cast<std::uint8_t>(pointer.block & 0xFF);
      writer.block(key)[256] = static_cast<std::uint8_t>(pointer.block >> 8);
    }
    OpenedDisk disk(writer.image(), "ptrs.po");
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    EXPECT_EQ(disk.volume().read_program(catalog.entries.at(0)).problem, pointer.problem);
  }
}

}  // namespace
}  // namespace verdanix::doubles
