#pragma once

#include <string>
#include <string_view>

namespace check {

// The text of a line as the report shows it: each printable ASCII byte (0x20 to 0x7e) other
// than the backslash as it stands, and every other byte, the backslash included, as \xHH with
// two lower-case hexadecimal digits. What is shown thus holds no control byte that could drive
// the terminal it reaches, and the line can be read back from it; a line of printable bytes
// without a backslash, such as every line regen_enum writes, is shown unchanged.
std::string shown(std::string_view line);

}  // namespace check
