#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace verdanix {

/// Installs the run's signal handling, before the terminal is changed in any way:
/// - every signal whose default action ends the process (INT, TERM, HUP, QUIT, USR1, ALRM,
///   PIPE, ABRT, SEGV, the real-time signals and the rest): the terminal is put back
///   (restore_terminal), then the signal ends the process as it would have;
/// - SIGTSTP, SIGTTIN, SIGTTOU: the terminal's start-up modes and cursor are put back, then
///   the process stops; when it goes on, the modes are taken back and a redraw is asked;
/// - SIGCONT and SIGWINCH: the modes are taken back and a redraw is asked;
/// - SIGXFSZ is ignored, so a file-size limit shows up as a short write.
/// A signal ignored at start-up stays ignored. Handlers run on a stack of their own, so a
/// stack overflow still puts the terminal back.
void install_signal_backstop();

/// How the program holds the terminal it has taken.
enum class HeldModes {
  quiet,  ///< for the whole run: nothing echoed or translated, signal keys on
  raw,    ///< while a reply is typed: no signal keys or flow control either
};

/// What taking a terminal found.
struct TakenTerminal {
  bool taken = false;  ///< false: not a terminal, or its modes cannot be set
  /// Bytes already waiting to be read, typed under the saved modes, when those turned CR
  /// into LF (ICRNL): a LF among them was an Enter. 0 otherwise.
  std::size_t typed_ahead = 0;
};

/// Takes the terminal on fd for the run: its modes now are saved (put back at every end and
/// every stop), then quiet modes are set, then the bytes already waiting are counted (in
/// line mode an unfinished line would not count). Never discards a byte. One terminal at a
/// time.
TakenTerminal take_terminal(int fd);

/// Switches the taken terminal to quiet or raw modes; false when that cannot be done.
bool hold_modes(HeldModes modes);

/// The quiet modes: no echo, no line mode, no CR/LF translation or 8-bit stripping, no
/// extended input processing, so a key typed now reads later as if typed at the prompt;
/// signal keys and flow control stay as they were, output processing too.
termios quiet_modes(const termios& cooked);
/// The modes for typing a reply: quiet, and no signal keys, flow control or 8-bit
/// stripping either; 8-bit bytes.
termios raw_modes(const termios& cooked);

/// The most bytes note_cursor_hidden keeps to place the cursor.
constexpr std::size_t kMaxCursorPlacing = 64;

/// Notes that the cursor of the terminal on fd is hidden (fd >= 0) or visible (-1),
/// so the backstop knows whether to show it again, and the bytes not yet sent that place
/// it where the program left it (at most kMaxCursorPlacing; more are not kept), sent
/// before it is shown.
void note_cursor_hidden(int fd, std::string_view placing = {});

/// Puts back whatever is pending: the saved modes, then the cursor shown. Each is put back
/// first and marked done after, so a signal in between puts it back again (harmless);
/// async-signal-safe.
void restore_terminal();

/// True once after a resume or a resize asked for the whole screen to be drawn again.
bool take_redraw_request();

/// A descriptor that becomes readable when a redraw is asked, for waiting on it beside the
/// terminal; -1 when there is none. drain_redraw_wake empties it.
int redraw_wake_fd();
void drain_redraw_wake();

}  // namespace verdanix
