#include "floor.hpp"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "config.hpp"

namespace check {

namespace {

// The paths of one line, cut at '|' and ',', each field's digits as a number, into config's
// reused paths; the line ends at a fifth path.
std::int64_t tokenise(std::string_view line, Config& config) {
  for (Path& p : config) p.clear();
  Path* path = config.data();
  Path* const last = path + config.size() - 1;
  std::int64_t sum = 0;
  Node value = 0;
  for (const char c : line) {
    if (c == ',' || c == '|') {
      path->push_back(value);
      sum += value;
      value = 0;
      if (c == '|') {
        if (path == last) return sum;
        ++path;
      }
    } else {
      value = value * 10 + (c - '0');
    }
  }
  path->push_back(value);
  return sum + value;
}

}  // namespace

std::int64_t floorread(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return -1;
  std::vector<char> chunk(std::size_t{1} << 16);
  std::string partial;
  Config config;
  std::int64_t result = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (std::ferror(file.get())) return -1;
    std::string_view bytes(chunk.data(), got);
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      if (partial.empty()) {
        result += 1 + tokenise(bytes.substr(0, end), config);
      } else {
        partial.append(bytes.substr(0, end));
        result += 1 + tokenise(partial, config);
        partial.clear();
      }
    }
    partial.append(bytes);
    if (got == 0) break;
  }
  if (!partial.empty()) result += 1 + tokenise(partial, config);
  return result;
}

}  // namespace check
