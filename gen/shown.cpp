/*
 * Maps each input byte to one or four output characters, in order.
 */
#include "shown.hpp"

namespace gen {

std::string shown(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, 0xc3 is -61, and c >> 4 would index hex at -4.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
      out += c;
    } else {
      const char escape[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xf]};
      out.append(escape, sizeof escape);
    }
  }
  return out;
}

}  // namespace gen
