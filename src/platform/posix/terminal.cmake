# The terminal side of the POSIX platform: the controlling terminal as display, keyboard
# and bell, the terminal's restoration on every way out, the clock, the command line, the
# exit, and open_platform tying every part together.
target_sources(verdanix_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clock_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/command_line_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal_restore.cc)
target_link_libraries(verdanix_platform PUBLIC verdanix_platform_terminal)
