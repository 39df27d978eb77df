#include "classify.hpp"

#include "bigclassify.hpp"
#include "equations.hpp"
#include "overflow.hpp"
#include "rank.hpp"
#include "tables.hpp"

namespace check {

Verdict classify64(const Config& config) {
  const ConfigTables tables = derive(config);
  if (tables.edges.size() < 2) return Verdict::untested;
  const Equations eq = equations(tables);
  const Reduced system = reduce(eq.system);
  if (system.rank.coefficients != system.rank.augmented) return Verdict::infeasible;
  // Each probe is tested against the system alone, never together with the other probes.
  for (const Row& probe : eq.probes)
    if (raises(system, probe)) return Verdict::dangerous;
  return Verdict::safe;
}

Verdict classify(const Config& config) {
  try {
    return classify64(config);
  } catch (const Overflow&) {
    return bigclassify(config);
  }
}

}  // namespace check
