/*
 * Compares the escaped form of whole lines with literal texts, from plain digit lines to control,
 * high and backslash bytes.
 */
#include "shown.hpp"

#include <gtest/gtest.h>

#include <string>

namespace check {
namespace {

using namespace std::string_literals;

TEST(Shown, ControlBytesAndTheBackslashAreEscaped) {
  std::string printable;
  // The loop ends even where char is signed: after 0x7e, c becomes 0x7f, which still fits.
  for (char c = 0x20; c <= 0x7e; ++c)
    if (c != '\\') printable += c;
  const struct {
    const char* what;
    // A std::string keeps all four bytes of the NUL case, given its s suffix; a const char* would
    // end at the first.
    std::string line, text;
  } cases[] = {
      {"a line as regen_enum writes it", "1,2,1,2|3|2|0", "1,2,1,2|3|2|0"},
      {"every printable byte but the backslash", printable, printable},
      {"empty", "", ""},
      {"carriage return before the line feed", "1,2,1,2|3|2|0\r", "1,2,1,2|3|2|0\\x0d"},
      {"escape sequences after the digits", "1,2,1,2|3|2|0\x1b]0;title\x07\x1b[2J",
       "1,2,1,2|3|2|0\\x1b]0;title\\x07\\x1b[2J"},
      {"NUL", "0\0|1"s, "0\\x00|1"},
      {"the other control bytes at the ends of their range", "\x01\t\n\x1f", "\\x01\\x09\\x0a\\x1f"},
      {"DEL", "\x7f", "\\x7f"},
      {"bytes from 0x80", "\x80\xc3\xa9\xff", "\\x80\\xc3\\xa9\\xff"},
      {"the backslash, so that an escape in the line is told from one made here", "\\x1b\\",
       "\\x5cx1b\\x5c"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.line), c.text) << c.what;
}

}  // namespace
}  // namespace check
