#pragma once

#include <string>
#include <string_view>

namespace gen {

// A path, link target or name as regen_enum's messages show it: each printable ASCII byte
// (0x20 to 0x7e) other than the backslash as it stands, and every other byte, the backslash
// included, as \xHH with two lower-case hexadecimal digits. What is shown thus holds no control
// byte that could drive the terminal it reaches or start a line of its own, and the name can be
// read back from it; a name of printable bytes without a backslash is shown unchanged.
std::string shown(std::string_view text);

}  // namespace gen
