// The pure parts of the Windows console layer: the command line's program name, code page
// 437 text, and key events turned into PC keys.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/windows/command_line_windows.h"
#include "platform/windows/keyboard_windows.h"
#include "platform/windows/text_windows.h"

namespace verdanix {

// Found by the test framework through the argument's namespace.
void PrintTo(const Key& key, std::ostream* out) {
  *out << "{" << int{key.character} << ", 0x" << std::hex << int{key.scan} << std::dec << "}";
}

namespace {

TEST(TextAfterProgramName, SkipsTheNameByTheSystemsRule) {
  struct Case {
    const wchar_t* line;
    const wchar_t* rest;
  };
  const Case cases[] = {
      {L"verdanix  a b", L"  a b"},  // inner blanks kept; the console drops leading ones
      {L"verdanix.exe", L""},
      {L"verdanix\tNAME.BAS", L"\tNAME.BAS"},
      {L"\"C:\\Program Files\\verdanix.exe\" x.bas ", L" x.bas "},
      {L"\"C:\\v.exe\"x", L"x"},                              // a quoted name ends at its quote
      {L"\"v a.exe\" \"my prog.bas\"", L" \"my prog.bas\""},  // quotes stay in the text
      {L"\"unclosed name", L""},
      {L" leading", L" leading"},  // an empty name, as the system reads it
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
    EXPECT_EQ(std::wstring(text_after_program_name(c.line)), c.rest);
  }
}

TEST(CodePageText, BytesAndUtf16MeetThroughCodePage437) {
  EXPECT_EQ(code_page_text(L"\u00C7\u00FCZ~\x1b"), std::string("\x80\x81Z~\x1b"));
  EXPECT_EQ(code_page_text(L"\u2591\u00A0"), std::string("\xB0\xFF"));
  EXPECT_EQ(code_page_text(L"A\u0100"), std::nullopt);
  EXPECT_EQ(code_page_text(L"\u263A"), std::nullopt);  // a glyph, not a character of the page
  EXPECT_EQ(code_page_text_or_marks(L"a\u0100b\U0001F600c"), "a?b?c");
  EXPECT_EQ(wide_path("DIR/X\x80.BAS"), L"DIR\\X\u00C7.BAS");
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(code_page_byte(code_page_unit(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(glyph_unit(0), L' ');
  EXPECT_EQ(glyph_unit(1), L'\u263A');
  EXPECT_EQ(glyph_unit(127), L'\u2302');
  EXPECT_EQ(glyph_unit(0xDB), L'\u2588');
}

KEY_EVENT_RECORD key_event(bool down, WORD virtual_key, WORD scan, wchar_t unit) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtual_key;
  event.wVirtualScanCode = scan;
  event.uChar.UnicodeChar = unit;
  return event;
}

TEST(KeyFromEvent, KeyEventsBecomePcKeys) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD event;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"Enter", key_event(true, VK_RETURN, 0x1C, 13), Key{13, 0x1C}},
      {"Backspace", key_event(true, VK_BACK, 0x0E, 8), Key{8, 0x0E}},
      {"Esc", key_event(true, VK_ESCAPE, 0x01, 27), Key{27, 0x01}},
      {"Left arrow", key_event(true, VK_LEFT, 0x4B, 0), Key{0, kScanLeftArrow}},
      {"Left arrow without scan code", key_event(true, VK_LEFT, 0, 0), Key{0, kScanLeftArrow}},
      {"F1", key_event(true, VK_F1, 0x3B, 0), Key{0, 0x3B}},
      {"Ctrl+C", key_event(true, 'C', 0x2E, 3), Key{3, 0x2E}},
      {"letter", key_event(true, 'A', 0x1E, L'a'), Key{'a', 0x1E}},
      {"letter of the page", key_event(true, 'E', 0x12, L'\u00E9'), Key{0x82, 0x12}},
      {"character outside the page", key_event(true, 'E', 0x12, L'\u20AC'), Key{0, kScanOther}},
      {"character on Left arrow's key", key_event(true, VK_NUMPAD4, 0x4B, L'\u20AC'),
       Key{0, kScanOther}},
      {"first half of a pair", key_event(true, 0, 0, L'\xD83D'), std::nullopt},
      {"second half of a pair", key_event(true, 0, 0, L'\xDE00'), Key{0, kScanOther}},
      {"Alt brings a number-pad character", key_event(false, VK_MENU, 0x38, L'\u00E9'),
       Key{0x82, kScanOther}},
      {"Alt going up alone", key_event(false, VK_MENU, 0x38, 0), std::nullopt},
      {"key going up", key_event(false, 'A', 0x1E, L'a'), std::nullopt},
      {"Shift", key_event(true, VK_SHIFT, 0x2A, 0), std::nullopt},
      {"Ctrl", key_event(true, VK_CONTROL, 0x1D, 0), std::nullopt},
      {"Caps Lock", key_event(true, VK_CAPITAL, 0x3A, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(key_from_event(c.event), c.key);
  }
}

TEST(ReplyInputMode, KeysArriveOneByOneUnprocessed) {
  const DWORD cooked = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                       ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE |
                       ENABLE_EXTENDED_FLAGS;
  EXPECT_EQ(
      reply_input_mode(cooked),
      static_cast<DWORD>(ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS));
}

}  // namespace
}  // namespace verdanix
