#include "generate.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "catalogue.hpp"
#include "enc.hpp"
#include "valid.hpp"

namespace gen {

namespace {

int cannotwrite(std::ostream& report, const std::string& path, int error) {
  report << "regen_enum: cannot write " << path << ": "
         << (error != 0 ? std::system_category().message(error) : std::string("write failed")) << '\n';
  return 1;
}

}  // namespace

std::uint64_t enumerate(const std::vector<Path>& catalogue, std::ostream& out) {
  std::string line;
  std::uint64_t count = 0;
  visitall(catalogue, [&](const Config& config) {
    if (!valid(config)) return true;
    line.clear();
    encto(line, config);
    line += '\n';
    if (!out.write(line.data(), static_cast<std::streamsize>(line.size()))) return false;
    ++count;
    return true;
  });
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
