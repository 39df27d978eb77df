/*
 * Escapes a line in one pass over its bytes, keeping no state between calls.
 */
#include "shown.hpp"

namespace check {

std::string shown(std::string_view line) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(line.size());
  for (const char c : line) {
    // Where char is signed, 0xc3 would be negative and index before hex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
      text += c;
    } else {
      const char escape[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xf]};
      text.append(escape, sizeof escape);
    }
  }
  return text;
}

}  // namespace check
