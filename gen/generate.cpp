#include "generate.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "catalogue.hpp"
#include "enc.hpp"
#include "valid.hpp"

namespace gen {

namespace {

// Copies path into slot. Unlike copy-assignment this makes no library call once the slot has
// grown to the longest catalogue path, which matters at 64^4 copies per run.
void place(Path& slot, const Path& path) {
  const std::size_t have = slot.size();
  const std::size_t want = path.size();
  const Node* from = path.data();
  if (want <= have) {
    slot.erase(slot.begin() + static_cast<std::ptrdiff_t>(want), slot.end());
    for (std::size_t i = 0; i < want; ++i) slot[i] = from[i];
    return;
  }
  for (std::size_t i = 0; i < have; ++i) slot[i] = from[i];
  for (std::size_t i = have; i < want; ++i) slot.push_back(from[i]);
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
