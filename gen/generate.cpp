#include "generate.hpp"

#include "catalogue.hpp"
#include "completions.hpp"
#include "edges.hpp"
#include "lines.hpp"
#include "replace.hpp"
#include "shown.hpp"

namespace gen {

namespace {

// Worked out when the program is compiled.
constexpr Fates fates;

// The run's status once its last report line is written: a report that did not reach its
// stream fails the run.
int finish(std::ostream& report, int status) {
  report.flush();
  return report ? status : 1;
}

}  // namespace

std::uint64_t enumerate(const std::vector<Path>& catalogue, std::ostream& out) {
  // valid's verdict on a configuration is the fate of the union of its paths' edge sets. A
  // prefix of slots whose edges are already broken is passed over with every completion: its
  // edges lie in each completion's, which is therefore broken too and rejected. So each slot
  // takes only the paths that leave the edges before it unbroken, and slot 3 only those that
  // make them kept, listed once for each edge set. Nothing else is passed over, and the loops
  // keep the order of visitall.
  const std::vector<Edges> edges(catalogue.begin(), catalogue.end());
  const Completions completions(edges, fates);
  Lines lines(catalogue, out);
  for (const std::size_t i0 : completions.unbroken(Edges())) {
    const Edges e0 = edges[i0];
    for (const std::size_t i1 : completions.unbroken(e0)) {
      const Edges e1 = e0 | edges[i1];
      const Lines::Head head = lines.head({i0, i1});
      for (const std::size_t i2 : completions.unbroken(e1)) {
        if (!lines.put(head, i2, completions.kept(e1 | edges[i2]))) return lines.count();
      }
    }
  }
  lines.hand();
  return lines.count();
}

int run(const std::string& path, std::ostream& report) {
  const std::vector<Path> paths = catalogue();
  // Each report line goes to its stream in one piece: one write where the stream is unbuffered.
  report << "paths=" + std::to_string(paths.size()) + "\n";

  std::uint64_t count = 0;
  const Replaced replaced = replace(path, [&](std::ostream& out) { count = enumerate(paths, out); });
  if (!replaced.error.empty()) {
    std::string line = "regen_enum: cannot write " + shown(path);
    if (!replaced.target.empty()) line += " (link to " + shown(replaced.target) + ")";
    report << line + ": " + replaced.error + "\n";
    return finish(report, 1);
  }
  report << "count=" + std::to_string(count) + "\n";
  return finish(report, 0);
}

}  // namespace gen
