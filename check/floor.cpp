#include "floor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "fd.hpp"

namespace check {

namespace {

// The paths of one line, cut at '|' and ',' (any byte but a digit ends a field), each field's
// digits as a number: the nodes in order into nodes, which holds a node for every byte and one
// more, and where each path ends into ends; the line ends at a fifth path. Returns the sum of
// the nodes.
std::int64_t tokenise(std::string_view line, Node* nodes, std::array<std::size_t, 4>& ends) {
  Node* out = nodes;
  std::size_t path = 0;
  std::int64_t sum = 0;
  Node value = 0;
  for (const char c : line) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit < 10) {
      value = value * 10 + static_cast<Node>(digit);
      continue;
    }
    *out++ = value;
    sum += value;
    value = 0;
    if (c == '|') {
      ends[path] = static_cast<std::size_t>(out - nodes);
      if (++path == ends.size()) return sum;
    }
  }
  *out++ = value;
  ends[path] = static_cast<std::size_t>(out - nodes);
  return sum + value;
}

}  // namespace

std::int64_t floorread(const std::string& path) {
  const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return -1;
  std::vector<char> chunk(std::size_t{1} << 16);
  std::string partial;
  std::vector<Node> nodes(chunk.size() + 1);
  std::array<std::size_t, 4> ends{};
  std::int64_t result = 0;
  const auto line = [&](std::string_view text) {
    if (nodes.size() <= text.size()) nodes.resize(text.size() + 1);
    result += 1 + tokenise(text, nodes.data(), ends) + static_cast<std::int64_t>(ends[0] + ends[1] + ends[2] + ends[3]);
  };
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
    if (n < 0) return -1;
    std::string_view bytes(chunk.data(), static_cast<std::size_t>(n));
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      if (partial.empty()) {
        line(bytes.substr(0, end));
      } else {
        partial.append(bytes.substr(0, end));
        line(partial);
        partial.clear();
      }
    }
    partial.append(bytes);
    if (n == 0) break;
  }
  if (!partial.empty()) line(partial);
  return result;
}

}  // namespace check
