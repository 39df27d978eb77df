#include "generate.hpp"

#include "catalogue.hpp"
#include "enc.hpp"
#include "replace.hpp"
#include "valid.hpp"

namespace gen {

namespace {

// The run's status once its last report line is written: a report that did not reach its
// stream fails the run.
int finish(std::ostream& report, int status) {
  report.flush();
  return report ? status : 1;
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

  std::uint64_t count = 0;
  const Replaced replaced = replace(path, [&](std::ostream& out) { count = enumerate(paths, out); });
  if (!replaced.error.empty()) {
    report << "regen_enum: cannot write " << path;
    if (!replaced.target.empty()) report << " (link to " << replaced.target << ")";
    report << ": " << replaced.error << '\n';
    return finish(report, 1);
  }
  report << "count=" << count << '\n';
  return finish(report, 0);
}

}  // namespace gen
