// The least a run in a terminal must do to the system, with none of its work: as many
// writes of the same sizes to the terminal and to a listing file, then the bell. Timed
// beside the program, it shows how much of the time to the tone is the writes alone.
//
//   write_floor TERMINAL_WRITES TERMINAL_BYTES LISTING_WRITES LISTING_BYTES LISTING_FILE
//
// The bytes are spread evenly over the writes: blanks to the terminal, x to the listing,
// a listing write after each terminal write as a listing line follows its row. With no
// terminal writes it is a headless run's floor: no terminal is opened and nothing rings.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The size of write `index` of `count` that together make `total` bytes.
std::size_t share(long total, long count, long index) {
  return static_cast<std::size_t>(total * (index + 1) / count - total * index / count);
}

// Room for the largest write a run makes: a whole screen of four-byte glyphs and moves.
char g_bytes[64 * 1024];

bool write_all(int fd, const char* bytes, std::size_t size) {
  return write(fd, bytes, size) == static_cast<ssize_t>(size);
}

// Writes `size` bytes of `fill`: the floor does no more work than a memset.
bool write_filled(int fd, std::size_t size, char fill) {
  if (size > sizeof g_bytes) {
    return false;
  }
  std::memset(g_bytes, fill, size);
  return write_all(fd, g_bytes, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    return 2;
  }
  const long terminal_writes = std::atol(argv[1]);
  const long terminal_bytes = std::atol(argv[2]);
  const long listing_writes = std::atol(argv[3]);
  const long listing_bytes = std::atol(argv[4]);
  const int terminal = terminal_writes > 0 ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  const int listing = open(argv[5], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if ((terminal_writes > 0 && terminal < 0) || listing < 0 || listing_writes < 0) {
    return 1;
  }
  for (long index = 0; index < terminal_writes || index < listing_writes; ++index) {
    if (index < terminal_writes &&
        !write_filled(terminal, share(terminal_bytes, terminal_writes, index), ' ')) {
      return 1;
    }
    if (index < listing_writes &&
        !write_filled(listing, share(listing_bytes, listing_writes, index), 'x')) {
      return 1;
    }
  }
  const bool rung = terminal_writes == 0 || write_all(terminal, "\a", 1);
  return rung && close(listing) == 0 ? 0 : 1;
}
