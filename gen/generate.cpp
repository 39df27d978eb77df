#include "generate.hpp"

#include "catalogue.hpp"
#include "edges.hpp"
#include "lines.hpp"
#include "replace.hpp"
#include "shown.hpp"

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
  // valid's verdict on a configuration is the fate of the union of its paths' edge sets. A
  // prefix of slots whose edges are already broken is passed over with every completion: its
  // edges lie in each completion's, which is therefore broken too and rejected. Nothing else is
  // passed over, and the loops keep the order of visitall.
  const Fates fates;
  const std::vector<Edges> edges(catalogue.begin(), catalogue.end());
  Lines lines(catalogue, out);
  const std::size_t n = catalogue.size();
  for (std::size_t i0 = 0; i0 < n; ++i0) {
    const Edges e0 = edges[i0];
    if (fates(e0) == Fate::broken) continue;
    for (std::size_t i1 = 0; i1 < n; ++i1) {
      const Edges e1 = e0 | edges[i1];
      if (fates(e1) == Fate::broken) continue;
      for (std::size_t i2 = 0; i2 < n; ++i2) {
        const Edges e2 = e1 | edges[i2];
        if (fates(e2) == Fate::broken) continue;
        lines.start({i0, i1, i2});
        for (std::size_t i3 = 0; i3 < n; ++i3) {
          if (fates(e2 | edges[i3]) == Fate::kept && !lines.put(i3)) return lines.count();
        }
      }
    }
  }
  lines.hand();
  return lines.count();
}

int run(const std::string& path, std::ostream& report) {
  const std::vector<Path> paths = catalogue();
  report << "paths=" << paths.size() << '\n';

  std::uint64_t count = 0;
  const Replaced replaced = replace(path, [&](std::ostream& out) { count = enumerate(paths, out); });
  if (!replaced.error.empty()) {
    report << "regen_enum: cannot write " << shown(path);
    if (!replaced.target.empty()) report << " (link to " << shown(replaced.target) << ")";
    report << ": " << replaced.error << '\n';
    return finish(report, 1);
  }
  report << "count=" << count << '\n';
  return finish(report, 0);
}

}  // namespace gen
