// The program's own inflater: what it makes of every kind of deflate stream (checked
// against zlib where the build has it), given whole or a piece at a time, and the damaged
// streams it refuses, each with its reason.
#include "disk/image/inflate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "disk/image/checksum.h"
#include "disk/image/deflate.h"
#include "disk/image/gzip.h"
#include "disk/image/inflate_pieces.h"
#include "support/scratch_folder.h"

#if VERDANIX_TESTS_HAVE_ZLIB
#include <zlib.h>
#endif

namespace verdanix::disk {
namespace {

// Drives the inflater through its steps and compares what comes out with known data or an expected
// reason. Most tests go through inflate_all, which feeds a stream in pieces, gathers the output
// and returns it in this struct. The good streams come from zlib, from the program's own
// compressor or from a literal, over sample data that is the same on each run. The damaged ones
// are made by altering good files or by writing single bits with a small bit writer. Tests that
// need zlib are compiled only where the build has it, and the last test counts how much of a
// source is read before a size limit stops it.
struct Inflated {
  bool ok = false;
  std::string out;
  std::string why;
  std::size_t largest_output = 0;  ///< the most one call made
};

// The stream given in pieces of `piece` bytes (all at once for 0), inflated to its end.
Inflated inflate_all(Deflated wrapping, std::string_view stream, std::size_t piece = 0,
                     std::size_t most = std::string::npos) {
  // The inflater is called before it has been given anything, so its first request for input
  // starts the feeding. A step that neither ends, fails nor asks for input just loops round to
  // collect more output.
  Inflated result;
  Inflater inflater(wrapping);
  for (;;) {
    const Inflater::Step step = inflater.inflate();
    // Measured before the step is looked at, so the output of a call that ends in damage counts
    // here too, though it is not added to `out`.
    result.largest_output = std::max(result.largest_output, inflater.output().size());
    if (step == Inflater::Step::damaged) {
      result.why = inflater.why();
      return result;
    }
    result.out.append(inflater.output());
    if (step == Inflater::Step::end || result.out.size() > most) {
      // Stopping because `most` was passed leaves `ok` false and `why` empty, which tells it apart
      // from a damaged stream.
      result.ok = step == Inflater::Step::end;
      return result;
    }
    if (step == Inflater::Step::wants_input) {
      if (stream.empty()) {
        // This reason is the helper's own: the inflater only asks for more input and cannot know
        // that none is left.
        result.why = "cut short";
        return result;
      }
      const std::size_t count = piece == 0 ? stream.size() : std::min(piece, stream.size());
      inflater.give(stream.substr(0, count));
      stream.remove_prefix(count);
    }
  }
}

std::string random_bytes(std::size_t count, unsigned seed) {
  // The standard fixes what mt19937 gives for a seed, so the same seed makes the same bytes on
  // each platform and a failure can be repeated.
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

// Lines as a listing has them: repeated words, a few numbers.
std::string listing_text(int lines) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    text += std::to_string(line * 10) + " BEEP: PRINT \"LINE " + std::to_string(line) +
            " OF THE LISTING\"\r\n";
  }
  return text;
}

// Runs of one byte, of every length up to far past the longest copy, with random bytes
// between them, and a run longer than the window.
std::string runs() {
  std::mt19937 random(7);
  std::string bytes;
  // Lengths go 1, 38, 75 and so on up to 1,185, while a deflate copy makes at most 258 bytes, so
  // the longer runs take several copies.
  for (std::size_t length = 1; length < 1200; length += 37) {
    bytes.append(length, static_cast<char>(random() & 0xFF));
    bytes += random_bytes(random() % 50, static_cast<unsigned>(length));
  }
  // The window is 32,768 bytes, so 100,000 zeros go round it about three times, and "end" shows
  // that decoding is still in step afterwards.
  return bytes + std::string(100000, '\0') + "end";
}

// RFC 1951's bits, from the low end of each byte; a prefix code from its first bit.
class Bits {
 public:
  // Takes the low bit of `value` first, as deflate stores its plain numbers. put(1, 1).put(2, 2)
  // writes the bits 1, 0, 1, which make the byte 0x05.
  Bits& put(unsigned value, unsigned count) {
    for (unsigned bit = 0; bit < count; ++bit) {
      // A new byte is begun only when a bit is about to go into it, so a count that ends on a byte
      // boundary leaves no empty byte behind.
      if (used_ % 8 == 0) {
        bytes_.push_back('\0');
      }
      bytes_.back() = static_cast<char>(bytes_.back() | ((value >> bit) & 1) << (used_ % 8));
      ++used_;
    }
    return *this;
  }
  // Prefix codes go in from their high bit, the reverse of put. code(1, 7) writes six zeros and
  // then a one, where put(1, 7) would write the one first.
  Bits& code(unsigned value, unsigned length) {
    for (unsigned bit = length; bit-- > 0;) {
      put((value >> bit) & 1, 1);
    }
    return *this;
  }
  // The header of a last block with its own codes, and the lengths of the code-length code.
  Bits& dynamic(unsigned literals, unsigned distances, const std::vector<unsigned>& lengths) {
    // The fields are the last-block flag, block type 2, and three counts stored less their
    // smallest values: 257, 1 and 4. `lengths` must therefore hold 4 to 19 entries, in the order
    // deflate sends them: 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15.
    put(1, 1)
        .put(2, 2)
        .put(literals - 257, 5)
        .put(distances - 1, 5)
        .put(static_cast<unsigned>(lengths.size()) - 4, 4);
    for (const unsigned length : lengths) {
      put(length, 3);
    }
    return *this;
  }
  // The zero bytes let a decoder read past the last written bit. Without them a stream could run
  // out before its fault is reached, and inflate_all would report "cut short" instead.
  std::string bytes(std::size_t padding = 8) const { return bytes_ + std::string(padding, '\0'); }

 private:
  std::string bytes_;
  std::size_t used_ = 0;
};

// --- Against zlib ---

#if VERDANIX_TESTS_HAVE_ZLIB
std::string hex(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    char two[3];
    // The cast keeps a byte of 0x80 or more from being widened as a negative number, which would
    // print as FFFFFF80 and be cut to "FF".
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(byte));
    text += two;
  }
  return text;
}

int window_bits(Deflated wrapping) {
  // zlib picks the wrapping by this number: 15 more than 16 means gzip, 15 alone means zlib's own
  // header, and a negative 15 means no wrapping.
  return wrapping == Deflated::gzip   ? 16 + MAX_WBITS
         : wrapping == Deflated::zlib ? MAX_WBITS
                                      : -MAX_WBITS;
}

std::string zlib_deflate(std::string_view data, Deflated wrapping, int level = 6,
                         int strategy = Z_DEFAULT_STRATEGY, gz_header* header = nullptr) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, window_bits(wrapping), 8, strategy), Z_OK);
  // zlib takes a gzip header only after deflateInit2 and before the first deflate call.
  if (header != nullptr) {
    EXPECT_EQ(deflateSetHeader(&stream, header), Z_OK);
  }
  // The single deflate call below must finish the stream, so the buffer has to hold the worst
  // case; the 1,024 bytes are room to spare.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 1024, '\0');
  // zlib declares next_in without const but does not write through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string zlib_inflate(std::string_view stream, Deflated wrapping) {
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, window_bits(wrapping)), Z_OK);
  std::string out;
  std::string piece(1 << 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  int result = Z_OK;
  // A stream cut short makes zlib return Z_BUF_ERROR, which leaves the loop and fails the check
  // below rather than looping for ever.
  while (result == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = static_cast<uInt>(piece.size());
    result = inflate(&zs, Z_NO_FLUSH);
    // avail_out is what was left unused, so the difference is the number of bytes this call made.
    out.append(piece.data(), piece.size() - zs.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END);
  inflateEnd(&zs);
  return out;
}

const Deflated kWrappings[] = {Deflated::raw, Deflated::zlib, Deflated::gzip};

// Five samples, four strategies, ten levels and three wrappings make 600 streams. Level 0 stores
// the data uncompressed, and as a stored block holds at most 65,535 bytes, the 70,000 random bytes
// need more than one.
TEST(Inflater, MakesWhatZlibCompressedAtEveryLevelAndStrategy) {
  const std::pair<const char*, std::string> samples[] = {
      {"empty", ""},
      {"one byte", "A"},
      {"random", random_bytes(70000, 1)},
      {"a listing", listing_text(4000)},
      {"runs", runs()},
  };
  const std::pair<const char*, int> strategies[] = {
      {"default", Z_DEFAULT_STRATEGY},
      {"fixed", Z_FIXED},
      {"Huffman only", Z_HUFFMAN_ONLY},
      {"run lengths", Z_RLE},
  };
  for (const auto& [sample, data] : samples) {
    for (const auto& [strategy_name, strategy] : strategies) {
      for (int level = 0; level <= 9; ++level) {
        for (const Deflated wrapping : kWrappings) {
          SCOPED_TRACE(std::string(sample) + ", " + strategy_name + ", level " +
                       std::to_string(level) + ", wrapping " +
                       std::to_string(static_cast<int>(wrapping)));
          const Inflated inflated =
              inflate_all(wrapping, zlib_deflate(data, wrapping, level, strategy));
          ASSERT_TRUE(inflated.ok) << inflated.why;
          // Sizes are compared first because they print usefully. The contents are compared as a
          // plain truth so that a failure does not print the whole sample.
          ASSERT_EQ(inflated.out.size(), data.size());
          ASSERT_TRUE(inflated.out == data);
        }
      }
    }
  }
}

// A long stream comes out a bounded piece at a time, however small its input.
TEST(Inflater, MakesABoundedPieceAtATime) {
  const std::string data(20 << 20, 'x');
  const std::string stream = zlib_deflate(data, Deflated::gzip, 9);
  // Deflate shrinks by about 1,032 to 1 at best, so 20 MB of one letter comes to a little over
  // 20,000 bytes. This confirms that the input is small before the output bound is tested.
  ASSERT_LT(stream.size(), 30000U);
  const Inflated inflated = inflate_all(Deflated::gzip, stream);
  ASSERT_TRUE(inflated.ok) << inflated.why;
  EXPECT_TRUE(inflated.out == data);
  // The 258 is the longest copy: one begun just below kPiece may run over it by that much. The
  // stream is given whole, so the bound cannot come from small input pieces.
  EXPECT_LE(inflated.largest_output, Inflater::kPiece + 258);
}

// Split once at every place of small streams (a gzip header with every optional field
// among them), and given a byte at a time, each gives the same bytes.
TEST(Inflater, TakesItsInputInAnyPieces) {
  // The 300 spaces are more than one copy can make, so splits also fall between the copies of a
  // single run.
  const std::string data = listing_text(12) + std::string(300, ' ') + listing_text(3);
  std::string extra = "AB\x04\x00wxyz";
  std::string name = "LISTING.TXT";
  std::string comment = "made by the test";
  gz_header header{};
  header.extra = reinterpret_cast<Bytef*>(extra.data());
  header.extra_len = static_cast<uInt>(extra.size());
  header.name = reinterpret_cast<Bytef*>(name.data());
  header.comment = reinterpret_cast<Bytef*>(comment.data());
  // Asks zlib to add a CRC of the header itself, so that splits fall inside that field too.
  header.hcrc = 1;
  const std::pair<Deflated, std::string> streams[] = {
      {Deflated::raw, zlib_deflate(data, Deflated::raw, 9)},
      {Deflated::zlib, zlib_deflate(data, Deflated::zlib, 1, Z_FIXED)},
      {Deflated::gzip, zlib_deflate(data, Deflated::gzip, 9, Z_DEFAULT_STRATEGY, &header)},
      {Deflated::gzip, zlib_deflate(data, Deflated::gzip, 0)},
  };
  for (const auto& [wrapping, stream] : streams) {
    // Both ends are included: split 0 gives an empty first piece, and a split at the full size
    // gives the whole stream at once.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
      // The stream is printed in hex because its bytes depend on the zlib in use, and a failure
      // could not be repeated without them.
      SCOPED_TRACE("split at " + std::to_string(split) + " of " + hex(stream));
      Inflater inflater(wrapping);
      std::string out;
      inflater.give(stream.substr(0, split));
      Inflater::Step step = inflater.inflate();
      out.append(inflater.output());
      // There is no loop here: two calls must be enough, so each has to go as far as its input
      // allows. With the whole stream in the first piece, the first call may already have reached
      // the end.
      if (step == Inflater::Step::wants_input) {
        inflater.give(stream.substr(split));
        step = inflater.inflate();
        out.append(inflater.output());
      }
      ASSERT_EQ(step, Inflater::Step::end) << inflater.why();
      ASSERT_EQ(out, data);
    }
    const Inflated bytewise = inflate_all(wrapping, stream, 1);
    ASSERT_TRUE(bytewise.ok) << bytewise.why;
    EXPECT_EQ(bytewise.out, data);
  }
}

// Its own compressor's streams, and gzip files, read back by zlib.
TEST(DeflateFixed, IsReadBackByZlib) {
  for (const std::string& data :
       {std::string(), std::string("A"), random_bytes(100000, 3), listing_text(3000), runs()}) {
    EXPECT_TRUE(zlib_inflate(deflate_fixed(data), Deflated::raw) == data);
    EXPECT_TRUE(zlib_inflate(gzip_fixed(data), Deflated::gzip) == data);
  }
}

TEST(Checksums, AreZlibsOverAnyPieces) {
  const std::string data = random_bytes(10007, 5);
  for (const std::size_t split :
       {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4999}, data.size()}) {
    const std::string_view first = std::string_view(data).substr(0, split);
    const std::string_view rest = std::string_view(data).substr(split);
    // A finished sum is handed back as the start of the next piece, so splitting must not change
    // the result. CRC-32 starts from 0 and Adler-32 from 1, and the splits at 0 and at the end
    // check that an empty piece changes nothing.
    EXPECT_EQ(
        crc32_update(crc32_update(0, first), rest),
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    EXPECT_EQ(
        adler32_update(adler32_update(1, first), rest),
        adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  }
  // Sums that pass the modulus many times over before they are reduced.
  const std::string high(100000, '\xFF');
  // The byte sum reaches 25,500,000, about 389 times the modulus 65,521. The second sum, if never
  // reduced, would be about 1.275 million million, far past 32 bits, so it has to be reduced along
  // the way.
  EXPECT_EQ(adler32_update(1, high), adler32(1, reinterpret_cast<const Bytef*>(high.data()),
                                             static_cast<uInt>(high.size())));
}
#endif

// --- In every build ---

TEST(Inflater, ReadsAStreamWithItsOwnCodes) {
  // zlib's best compression of listing_text(12): a block with codes of its own.
  const std::string stream(
      "\x6D\xD1\xCB\x09\x80\x30\x10\x45\xD1\xBD\x60\x0F\x43\x2A\xC8\x98\xBF\x4B\x61\xD4\x40\x88"
      "\x41\xD3\x7F\x2D\x16\x30\x6F\x7F\x56\xF7\xB2\xA5\x43\x64\xEC\x34\xDE\xDA\x27\x99\x56\xBB"
      "\x10\xD3\x73\xD2\xBC\x85\x5A\xFD\x66\xED\x97\x59\x97\x0D\xB9\x4D\x3B\x87\x9C\xD3\xCE\x23"
      "\xE7\xB5\x0B\xC8\x05\xED\x22\x72\x51\xBB\x84\x5C\xD2\x2E\x23\x97\xB5\x2B\xC8\x15\xED\xD8"
      "\xC2\xD0\x16\x48\x86\x12\x3C\x61\x38\x85\xC1\x95\x1F",
      101);
  // Pieces of 7 do not divide the 101 bytes evenly: fourteen whole ones and a last one of three.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    const Inflated inflated = inflate_all(Deflated::raw, stream, piece);
    ASSERT_TRUE(inflated.ok) << inflated.why;
    EXPECT_EQ(inflated.out, listing_text(12));
  }
}

TEST(DeflateFixed, IsReadBackByTheInflater) {
  for (const std::string& data :
       {std::string(), std::string("A"), random_bytes(100000, 3), listing_text(3000), runs()}) {
    const std::string stream = deflate_fixed(data);
    const Inflated inflated = inflate_all(Deflated::raw, stream, 4096);
    ASSERT_TRUE(inflated.ok) << inflated.why;
    EXPECT_TRUE(inflated.out == data);
  }
  // What disks hold most, a run of zeros, is small.
  EXPECT_LT(deflate_fixed(std::string(143360, '\0')).size(), 1200U);
}

// gzip itself tests the files gzip_fixed makes, and those of gzip_of (zlib's or the
// same), and inflates them to the data.
TEST(GzipOf, PassesGzipsOwnTest) {
  // A machine without gzip skips the test instead of failing it.
  if (std::system("gzip --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no gzip here";
  }
  const doubles::ScratchFolder folder;
  for (const std::string& data : {std::string(), listing_text(3000), random_bytes(70000, 9)}) {
    folder.write("data", data);
    std::string made;
    ASSERT_TRUE(gzip_of(data, made));
    for (const std::string& file : {gzip_fixed(data), made}) {
      folder.write("made.gz", file);
      EXPECT_EQ(std::system(("gzip -t '" + folder.file("made.gz") + "'").c_str()), 0);
      const std::string same =
          "gzip -dc '" + folder.file("made.gz") + "' | cmp -s - '" + folder.file("data") + "'";
      // The exit status of a pipe is that of its last command, cmp. gzip's own verdict on the file
      // is therefore checked separately above.
      EXPECT_EQ(std::system(same.c_str()), 0);
    }
  }
}

TEST(Checksums, GiveTheKnownValues) {
  EXPECT_EQ(crc32_update(0, ""), 0U);
  EXPECT_EQ(crc32_update(0, "123456789"), 0xCBF43926U);
  EXPECT_EQ(adler32_update(1, ""), 1U);
  // The low half can be checked by hand: the letters of "Wikipedia" sum to 919, and the starting 1
  // makes 920, which is 0x0398.
  EXPECT_EQ(adler32_update(1, "Wikipedia"), 0x11E60398U);
}

// Fixed-code streams: a literal, a length and a distance.
std::string fixed_block(const std::function<void(Bits&)>& symbols) {
  Bits bits;
  bits.put(1, 1).put(1, 2);
  symbols(bits);
  return bits.bytes();
}

struct Damaged {
  const char* label;
  Deflated wrapping;
  std::string stream;
  // Compared letter for letter with the reason inflate_all returns, so rewording a message in the
  // inflater means changing it here.
  const char* why;
};

std::vector<Damaged> damaged_streams() {
  const std::string gzip = [] {
    std::string file;
    gzip_of("some bytes", file);
    return file;
  }();
  std::string wrong_crc = gzip;
  // A gzip file ends with four bytes of CRC-32 and four of length, low byte first. Eight from the
  // end is the CRC's low byte, and four from the end, changed below, is the length's: 10 becomes
  // 11.
  wrong_crc[wrong_crc.size() - 8] ^= 1;
  std::string wrong_length = gzip;
  wrong_length[wrong_length.size() - 4] ^= 1;
  std::string header_crc = gzip;
  header_crc[3] = 0x02;  // FHCRC, and a CRC that is not the header's
  // The header CRC follows the ten fixed bytes directly, since the flag byte set above names no
  // other optional field.
  header_crc.insert(10, "\x12\x34", 2);
  // The ten letters sum to 1,019, so the low half of the right Adler-32 is 1,020, or 0x03FC, and
  // the stream says 0x03FB. zlib keeps this sum high byte first, unlike gzip's trailer.
  const std::string zlib = std::string("\x78\x9C", 2) + deflate_fixed("some bytes") +
                           std::string("\x15\xC1\x03\xFB", 4);  // its Adler-32, less one
  // Codes of equal length are dealt out in symbol order, so 0 gets the bit 0 and 16 gets the bit
  // 1. "repeat first" sends that 1 at once, with no earlier length to repeat.
  const std::vector<unsigned> two_codes = {1, 0, 0, 1};         // of 16, 17, 18, 0: one bit each
  // Each case has to reach its own check. Symbol 18 with 127 means 11 + 127 = 138 zero lengths:
  // two of them make 276, past the 258 declared, while 138 + 119 + 1 fills the 258 exactly and
  // leaves symbol 256 without a code. The altered zlib headers for method, window and dictionary
  // still divide by 31 (0x7785 is 31 x 987), so the header check passes and the later fault is the
  // one reported.
  return {
      {"block type 3", Deflated::raw, "\x07", "a block of an unknown type"},
      {"stored lengths", Deflated::raw, std::string("\x01\x05\x00\x00\x00", 5),
       "a stored block's length and its complement differ"},
      {"too many lengths", Deflated::raw, Bits().dynamic(287, 1, {0, 0, 0, 0}).bytes(),
       "too many length or distance codes"},
      {"too many distances", Deflated::raw, Bits().dynamic(257, 31, {0, 0, 0, 0}).bytes(),
       "too many length or distance codes"},
      {"code-length code over-full", Deflated::raw,
       Bits().dynamic(257, 1, std::vector<unsigned>(19, 1)).bytes(),
       "the code lengths' code is wrong"},
      {"code-length code of one code", Deflated::raw, Bits().dynamic(257, 1, {1, 0, 0, 0}).bytes(),
       "the code lengths' code is wrong"},
      {"no code-length code", Deflated::raw, Bits().dynamic(257, 1, {0, 0, 0, 0}).bytes(),
       "a code length that is no code"},
      {"repeat first", Deflated::raw, Bits().dynamic(257, 1, two_codes).code(1, 1).bytes(),
       "a repeat with no length before it"},
      {"repeat past the end", Deflated::raw,
       Bits().dynamic(257, 1, {0, 0, 1, 1}).code(1, 1).put(127, 7).code(1, 1).put(127, 7).bytes(),
       "a repeat past the last length"},
      {"no end of block", Deflated::raw,
       Bits()
           .dynamic(257, 1, {0, 0, 1, 1})
           .code(1, 1)
           .put(127, 7)
           .code(1, 1)
           .put(108, 7)
           .code(0, 1)
           .bytes(),
       "no code ends the block"},
      {"literal code over-full", Deflated::raw,
       [] {
         // Of 16 ... 1 (the order the lengths come in): 0 and 1 of one bit each.
         std::vector<unsigned> lengths(18, 0);
         lengths[3] = 1;
         lengths[17] = 1;
         Bits bits;
         bits.dynamic(257, 1, lengths);
         // The 258 lengths are 257 for literals and lengths and one for distances, each set to one
         // bit. Only two one-bit codes can exist, so the first set is far over-full.
         for (int at = 0; at < 258; ++at) {
           bits.code(1, 1);
         }
         return bits.bytes();
       }(),
       "the literal and length code is wrong"},
      {"distance too far back", Deflated::raw,
       fixed_block([](Bits& bits) { bits.code(0x30 + 'a', 8).code(1, 7).code(1, 5); }),
       "a distance too far back"},
      {"distance symbol 30", Deflated::raw,
       fixed_block([](Bits& bits) { bits.code(0x30 + 'a', 8).code(1, 7).code(30, 5); }),
       "a distance symbol past the last one"},
      {"length symbol 286", Deflated::raw, fixed_block([](Bits& bits) { bits.code(0xC6, 8); }),
       "a length symbol past the last one"},
      {"cut short", Deflated::gzip, gzip.substr(0, gzip.size() - 1), "cut short"},
      {"empty", Deflated::raw, "", "cut short"},
      {"gzip CRC", Deflated::gzip, wrong_crc, "the CRC-32 is wrong"},
      {"gzip length", Deflated::gzip, wrong_length, "the length is wrong"},
      {"gzip header CRC", Deflated::gzip, header_crc, "the header's CRC is wrong"},
      {"gzip magic", Deflated::gzip, "\x1F\x8C" + gzip.substr(2), "not a gzip file"},
      {"gzip method", Deflated::gzip, "\x1F\x8B\x07" + gzip.substr(3),
       "unknown compression method"},
      {"gzip flags", Deflated::gzip, "\x1F\x8B\x08\x20" + gzip.substr(4), "unknown header flags"},
      {"zlib Adler-32", Deflated::zlib, zlib, "the Adler-32 is wrong"},
      {"zlib check", Deflated::zlib, "\x78\x9D" + zlib.substr(2), "the header's check is wrong"},
      {"zlib method", Deflated::zlib, "\x77\x85" + zlib.substr(2), "unknown compression method"},
      {"zlib window", Deflated::zlib, "\x88\x98" + zlib.substr(2), "a window larger than 32 KB"},
      {"zlib dictionary", Deflated::zlib, "\x78\xBB" + zlib.substr(2), "needs a preset dictionary"},
  };
}

TEST(Inflater, RefusesDamagedStreamsSayingWhy) {
  for (const Damaged& damaged : damaged_streams()) {
    // A byte at a time makes the inflater stop and resume inside each field, and the reason must
    // not change with that.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(damaged.label) + (piece == 0 ? ", whole" : ", a byte at a time"));
      const Inflated inflated = inflate_all(damaged.wrapping, damaged.stream, piece);
      EXPECT_FALSE(inflated.ok);
      // A non-fatal check, so one wrong reason does not hide the cases after it.
      EXPECT_EQ(inflated.why, damaged.why);
    }
  }
}

// Once damaged it stays so, and says why each time.
TEST(Inflater, StaysDamaged) {
  Inflater inflater(Deflated::raw);
  // The low three bits of 0x07 are the last-block flag and type 3, which deflate reserves.
  inflater.give("\x07");
  EXPECT_EQ(inflater.inflate(), Inflater::Step::damaged);
  // A good stream given after the damage must not revive the inflater or replace its first reason.
  inflater.give(deflate_fixed("more"));
  EXPECT_EQ(inflater.inflate(), Inflater::Step::damaged);
  EXPECT_EQ(inflater.why(), "a block of an unknown type");
}

// The bytes after a stream's end are not its own: a gzip file ends at its trailer.
TEST(Inflater, EndsAtTheEndOfTheStream) {
  std::string file;
  ASSERT_TRUE(gzip_of("first", file));
  // Everything is given in one piece, so the inflater already holds the extra bytes when it
  // reaches the trailer and must leave them out of the output.
  const Inflated inflated = inflate_all(Deflated::gzip, file + "garbage after it");
  ASSERT_TRUE(inflated.ok) << inflated.why;
  EXPECT_EQ(inflated.out, "first");
}

// A source that counts what is read of it.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    // Counts what is asked for, before the read and whether or not it succeeds.
    read_ += count;
    return MemoryByteSource(bytes_).read(offset, out, count);
  }
  std::uint64_t read_ = 0;

 private:
  // A view and not a copy: the string behind it must outlive the source and stay unchanged.
  std::string_view bytes_;
};

// A small file that claims much stops at the limit, reading little more of it than what
// made the limit's bytes.
TEST(InflateSource, StopsAtTheLimitReadingLittle) {
  std::string file;
  ASSERT_TRUE(gzip_of(std::string(32 << 20, '\0'), file));
  // Ten megabytes of tail make the source far larger than its compressed part, so reading on after
  // the limit would show in the count.
  file += std::string(10 << 20, 'z');  // never read
  CountingSource source(file);
  UnpackedBytes out(UnpackRoom{1 << 20, nullptr});
  std::string why;
  EXPECT_FALSE(inflate_source(source, 0, source.size(), Deflated::gzip, out, why));
  // 1,048,576 is the 1 << 20 given as room above; the message is built from the limit, so the two
  // must change together.
  EXPECT_EQ(why, "gzip: holds more than 1048576 bytes, more than any disk");
  // The allowance is two input pieces, whatever the size of the file.
  EXPECT_LE(source.read_, 2U * kInflateInput);
}

}  // namespace
}  // namespace verdanix::disk
