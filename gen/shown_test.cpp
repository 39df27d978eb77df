/*
 * Runs a table of names through shown and compares each result with the whole expected text.
 */
#include "shown.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gen {
namespace {

using namespace std::string_literals;

TEST(Shown, BytesOutsidePrintableAsciiAndTheBackslashAreEscaped) {
  std::string printable;
  // c can pass 0x7e and end the loop even where char is signed, with 0x7f as its largest value.
  for (char c = 0x20; c <= 0x7e; ++c)
    if (c != '\\') printable += c;
  // The NUL row needs its s suffix: built from a plain literal, text would end at the NUL and hold
  // only "a".
  const struct {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"a path", "folder/acyclic_regen.txt", "folder/acyclic_regen.txt"},
      {"every printable byte but the backslash", printable, printable},
      {"empty", "", ""},
      {"a line feed and a line of its own after it", "x\ncount=216360", "x\\x0acount=216360"},
      {"escape sequences", "\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"NUL", "a\0b"s, "a\\x00b"},
      {"the other control bytes at the ends of their range", "\x01\t\r\x1f", "\\x01\\x09\\x0d\\x1f"},
      {"DEL", "\x7f", "\\x7f"},
      {"bytes from 0x80", "\x80\xc3\xa9\xff", "\\x80\\xc3\\xa9\\xff"},
      {"the backslash, so that an escape in the name is told from one made here", "\\x1b\\", "\\x5cx1b\\x5c"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace gen
