#include "generate.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "catalogue.hpp"
#include "enc.hpp"
#include "valid.hpp"

namespace gen {

namespace {

// Copies path into slot. Copy-assignment would call into the library on every copy; once the
// slot has the capacity, this only moves its end and copies the nodes, which matters at 64^4
// copies a run.
[[gnu::always_inline]] inline void place(Path& slot, const Path& path) {
  const std::size_t want = path.size();
  while (slot.size() > want) slot.pop_back();
  while (slot.size() < want) slot.push_back(0);
  Node* to = slot.data();
  for (const Node* from = path.data(), *end = from + want; from != end; ++from, ++to) *to = *from;
}

int cannotwrite(std::ostream& report, const std::string& path, int error) {
  report << "regen_enum: cannot write " << path << ": "
         << (error != 0 ? std::system_category().message(error) : std::string("write failed")) << '\n';
  return 1;
}

}  // namespace

std::uint64_t enumerate(const std::vector<Path>& catalogue, std::ostream& out) {
  Config config;
  std::string line;
  std::uint64_t count = 0;
  // A slot is copied only when its own loop moves on, into the storage it already has.
  for (const Path& p0 : catalogue) {
    place(config[0], p0);
    for (const Path& p1 : catalogue) {
      place(config[1], p1);
      for (const Path& p2 : catalogue) {
        place(config[2], p2);
        for (const Path& p3 : catalogue) {
          place(config[3], p3);
          if (!valid(config)) continue;
          line.clear();
          encto(line, config);
          line += '\n';
          if (!out.write(line.data(), static_cast<std::streamsize>(line.size()))) return count;
          ++count;
        }
      }
    }
  }
  return count;
}

int run(const std::string& path, std::ostream& report) {
  const std::vector<Path> paths = catalogue();
  report << "paths=" << paths.size() << '\n';

  // A larger buffer than the default means fewer write calls; it must outlive the stream.
  std::vector<char> buffer(std::size_t{1} << 16);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  errno = 0;
  out.open(path);
  if (!out.is_open()) return cannotwrite(report, path, errno);

  errno = 0;
  const std::uint64_t count = enumerate(paths, out);
  if (!out) return cannotwrite(report, path, errno);
  out.close();
  if (!out) return cannotwrite(report, path, errno);

  report << "count=" << count << '\n';
  return 0;
}

}  // namespace gen
