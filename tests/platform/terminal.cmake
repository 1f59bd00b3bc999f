# The pure terminal code: tables of bytes, keys and frames.
verdanix_test(terminal_code_test glyphs_test.cc key_decoder_test.cc
  LINK verdanix_platform_terminal)
# The renderer's output fed to an emulated terminal, for frames of the console's screen.
verdanix_test(terminal_renderer_test terminal_renderer_test.cc emulated_terminal.cc
  LINK verdanix_platform_terminal verdanix_console)
# The headless display under the real console: which line ended the run.
verdanix_test(headless_test headless_test.cc LINK verdanix_platform_terminal verdanix_console)

# The POSIX terminal, keyboard, signal backstop, clock and command line, on real
# pseudo-terminals.
if(VERDANIX_PLATFORM STREQUAL "posix")
  verdanix_test(terminal_posix_test terminal_posix_test.cc keyboard_posix_test.cc
    clock_posix_test.cc command_line_posix_test.cc
    LINK verdanix_platform util)
endif()
