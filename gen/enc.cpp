/*
 * Writes configurations as text, each separator going before an item rather than after it, so an
 * empty path leaves its slot blank.
 */
#include "enc.hpp"

namespace gen {

void encpath(std::string& out, const Path& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) out += ',';
    out += static_cast<char>('0' + path[i]);
  }
}

std::string enc(const Config& config) {
  std::string line;
  for (std::size_t slot = 0; slot < config.size(); ++slot) {
    if (slot > 0) line += '|';
    encpath(line, config[slot]);
  }
  return line;
}

}  // namespace gen
