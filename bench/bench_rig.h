#pragma once

#include <cstddef>
#include <string>

namespace verdanix::bench {

/// What one whole run sent to its terminal and to its listing file.
struct RunFigures {
  std::size_t terminal_bytes = 0;    ///< every byte the renderer produced
  std::size_t terminal_writes = 0;   ///< console operations that sent anything
  std::size_t operations = 0;        ///< console operations: frames shown, the tone, the give-back
  std::size_t characters_shown = 0;  ///< characters the run printed on the screen
  std::size_t listing_lines = 0;
  std::size_t listing_writes = 0;
  std::size_t listing_text_bytes = 0;  ///< the listing without its line ends
};

/// Runs the whole translation of `image` (named BENCH.BAS on the command line) in memory,
/// its display the real TerminalRenderer of an 80x25 UTF-8 terminal writing into a
/// counting sink. Nothing touches the disk or the real terminal; the tone does not wait.
RunFigures run_into_null_terminal(const std::string& image);

}  // namespace verdanix::bench
