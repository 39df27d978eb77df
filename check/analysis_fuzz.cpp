// libFuzzer target: arbitrary bytes as the contents of a data file, through the analyser's own
// line splitting, reader, tables, classification and counting, each checked against a reference
// that shares no code with it:
//   - the cutting of a line and the conversion of its fields against std::getline and std::stoi
//     themselves, for splitpaths and parseline (parseline's fault text included), and the direct
//     reading of the plain form (plain) for the lines it takes;
//   - accepted lines' verdicts and both ranks against check::reference::exact (GMP rationals,
//     from the definitions): the 64-bit ranks where the 64-bit path finishes, the big-integer
//     ranks where it overflows;
//   - the counts, the first dangerous line and the error of the run, fed whole or in chunks,
//     against a recount of the lines one by one; the run goes through its table of verdicts by
//     class, and each line of the recount through a table of two slots, whose verdict must be
//     classify's for that line.
// A rejected line is an outcome; a crash, a sanitizer report, a hang or a failed check is a
// finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis.hpp"
#include "bigclassify.hpp"
#include "classify.hpp"
#include "equations.hpp"
#include "exact.hpp"
#include "overflow.hpp"
#include "plain.hpp"
#include "rank.hpp"
#include "reader.hpp"
#include "tables.hpp"
#include "verdicts.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

enum class Failure { none, invalid, range };

// The type of the exception that f throws, as std::stoi throws them.
template <class F>
Failure thrown(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument&) {
    return Failure::invalid;
  } catch (const std::out_of_range&) {
    return Failure::range;
  }
  return Failure::none;
}

// The line read by the references alone: cut at '|', and each segment at ',', by repeated
// std::getline up to its first failed read; every field through std::stoi, in order, until the
// first exception, whose type it returns.
Failure stoipaths(const std::string& line, std::vector<check::Path>& paths) {
  // Streams and pieces kept from call to call: making a stream costs more than reading a
  // line with it, and a line may hold thousands of fields.
  static std::istringstream segments, fields;
  static std::string segment, field;
  segments.clear();
  segments.str(line);
  return thrown([&] {
    while (std::getline(segments, segment, '|')) {
      fields.clear();
      fields.str(segment);
      check::Path& path = paths.emplace_back();
      while (std::getline(fields, field, ',')) path.push_back(std::stoi(field));
    }
  });
}

// The fault that the reader must report for a line that the references read into paths, or
// stopped at failure; empty when the line is accepted.
std::string fault(const std::vector<check::Path>& paths, Failure failure) {
  if (failure == Failure::invalid) return "not a number: stoi";
  if (failure == Failure::range) return "number out of range: stoi";
  if (paths.size() < 4) return "fewer than four paths";
  for (std::size_t slot = 0; slot < 4; ++slot) {
    if (paths[slot].empty()) return "path " + std::to_string(slot) + " is empty";
    for (const int v : paths[slot])
      if (v < 0 || v > 3) return "node " + std::to_string(v) + " outside 0 to 3";
  }
  return {};
}

// Checks the cutters and the reader on one line against std::getline and std::stoi; config is
// reused from line to line as the driver reuses its own. Returns the fault the line must have.
std::string reading(std::string_view text, check::Config& config) {
  const std::string line(text);
  std::vector<check::Path> paths;
  const Failure failure = stoipaths(line, paths);

  // splitpaths: the same paths, or the same first exception.
  std::vector<check::Path> plain;
  require(thrown([&] { plain = check::splitpaths(line); }) == failure);
  require(failure != Failure::none || plain == paths);

  const std::string expected = fault(paths, failure);
  require(check::parseline(text, config) == expected);
  if (expected.empty())
    for (std::size_t slot = 0; slot < 4; ++slot) require(config[slot] == paths[slot]);

  // plain: only lines that the references accept, read to the tables of the same paths.
  check::ConfigTables direct;
  if (check::plain(text, direct)) {
    require(expected.empty());
    const check::ConfigTables want = check::structure({paths[0], paths[1], paths[2], paths[3]});
    require(direct.edges == want.edges && direct.occupancy == want.occupancy && direct.head == want.head &&
            direct.orbit == want.orbit);
  }
  return expected;
}

// Checks the verdict and both ranks of an accepted line against the exact reference: the ranks
// of the 64-bit path where it can form them, the big-integer ones where it cannot.
void exactcheck(const check::Config& config, check::Verdict verdict, const check::reference::Exact& want) {
  require(verdict == want.verdict);
  if (want.verdict == check::Verdict::untested) return;
  try {
    const check::Equations eq = check::equations(check::derive(config));
    require(check::rank4(eq.system) == want.rank4 && check::rankmat(eq.system) == want.rankmat);
  } catch (const check::Overflow&) {
    const check::BigEquations eq = check::bigequations(check::structure(config));
    require(check::bigrank(eq.system, 4) == want.rank4 && check::bigrank(eq.system, 5) == want.rankmat);
  }
}

// Whether the paths hold at least two distinct edges; nodes are 0 to 3 in an accepted line.
bool twoedges(const check::Config& config) {
  unsigned seen = 0;
  for (const check::Path& p : config)
    for (std::size_t k = 1; k < p.size(); ++k) seen |= 1u << (4 * p[k - 1] + p[k]);
  return (seen & (seen - 1)) != 0;
}

}  // namespace

namespace check {

// The checks of one input. With everyline, every accepted line with at least two edges is also
// checked against the exact reference. Without it, at most one is, and only in half the inputs:
// the reference costs as much as all the other checks of an input together (GMP rationals,
// an elimination for each probe), so checking a line in every input would halve the fuzzer's
// executions, while the lines of one input recur across its many mutations and each gets its
// turn. The line and the coin are drawn from the input's hash, so that a replay checks the same
// one; the reservoir draw (the i-th candidate replaces the choice with chance 1/i) makes every
// candidate line of an input equally likely.
int fuzzcheck(std::string_view bytes, bool everyline) {
  std::minstd_rand draw(static_cast<std::uint_fast32_t>(std::hash<std::string_view>{}(bytes) | 1));

  // The run as the driver makes it, fed the whole input at once in a quarter of the inputs and
  // in pieces of 1 to 16 bytes otherwise, so that chunk boundaries fall everywhere; the recount
  // below is its reference, so a second run to compare it with would only double the cost.
  const std::size_t piece = draw() % 4 == 0 ? std::max<std::size_t>(bytes.size(), 1) : 1 + draw() % 16;
  Analysis analysis;
  bool ok = true;
  for (std::size_t at = 0; at < bytes.size() && ok; at += piece) ok = analysis.feed(bytes.substr(at, piece));
  ok = ok && analysis.finish();
  const Tally& tally = analysis.tally();
  require(0 <= tally.dangerous && tally.dangerous <= tally.feasible && tally.feasible <= tally.total);
  require(ok == analysis.error().empty());
  require(ok || analysis.error().rfind("line " + std::to_string(tally.total) + ": ", 0) == 0);
  require((tally.dangerous > 0) == !tally.first.empty());

  // Every line up to the first rejected one, as the driver takes them: read by the references,
  // classified, and recounted. Classifying is most of the cost of an input, and the counting it
  // checks does not change with the number of lines, so past the first 32 lines (of the large
  // inputs that the fuzzer grows) only the lines and the error are recounted.
  constexpr std::int64_t classified = 32;
  Tally recount;
  std::string error;
  Config config;
  std::optional<std::pair<Config, Verdict>> chosen;
  Verdicts small(2);
  std::size_t candidates = 0;
  std::string_view rest = bytes;
  for (bool more = !rest.empty(); more;) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    more = end != std::string_view::npos && end + 1 < rest.size();
    if (more) rest.remove_prefix(end + 1);

    ++recount.total;
    if (line.size() > linelimit) {
      error = "line " + std::to_string(recount.total) + ": longer than " + std::to_string(linelimit) + " bytes";
      break;
    }
    // The references read every field of a line anew, through streams; on the long lines that
    // reach the big-integer path that is most of an input's cost and finds nothing that a short
    // line would not, so they read the short lines only.
    const std::string expected = line.size() <= 256 ? reading(line, config) : parseline(line, config);
    if (!expected.empty()) {
      error = "line " + std::to_string(recount.total) + ": " + expected;
      break;
    }
    if (!everyline && recount.total > classified) continue;
    const Verdict verdict = classify(config);
    if (const std::optional<Verdict> cached = small.line(line)) require(*cached == verdict);
    if (verdict == Verdict::safe || verdict == Verdict::dangerous) ++recount.feasible;
    if (verdict == Verdict::dangerous && recount.dangerous++ == 0) recount.first = line;
    if (!twoedges(config)) continue;
    if (everyline)
      exactcheck(config, verdict, reference::exact(config));
    else if (draw() % ++candidates == 0)
      chosen.emplace(config, verdict);
  }
  if (chosen && draw() % 2 == 0) exactcheck(chosen->first, chosen->second, reference::exact(chosen->first));
  require(analysis.error() == error);
  require(tally.total == recount.total);
  if (everyline || recount.total <= classified)
    require(tally.feasible == recount.feasible && tally.dangerous == recount.dangerous && tally.first == recount.first);
  return 0;
}

}  // namespace check

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return check::fuzzcheck(std::string_view(reinterpret_cast<const char*>(data), size), false);
}
