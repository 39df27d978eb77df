#include "enc.hpp"

namespace gen {

void encto(std::string& out, const Config& config) {
  for (std::size_t slot = 0; slot < config.size(); ++slot) {
    if (slot > 0) out += '|';
    const Path& path = config[slot];
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (i > 0) out += ',';
      out += static_cast<char>('0' + path[i]);
    }
  }
}

std::string enc(const Config& config) {
  std::string line;
  encto(line, config);
  return line;
}

}  // namespace gen
