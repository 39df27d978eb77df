// libFuzzer target: arbitrary bytes as the contents of a data file, through the analyser's own
// line splitting, reader, line checks, tables, classification and counting. A rejected line is
// an outcome; a crash, a sanitizer report, a hang or a failed cross-check below is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis.hpp"
#include "classify.hpp"
#include "equations.hpp"
#include "rank.hpp"
#include "overflow.hpp"
#include "reader.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The verdict by the classification steps taken literally: both ranks computed apart, and each
// probe appended to a copy of the system and ranked whole.
check::Verdict literal(const check::Config& config) {
  const check::ConfigTables tables = check::derive(config);
  if (tables.edges.size() < 2) return check::Verdict::untested;
  const check::Equations eq = check::equations(tables);
  const int rm = check::rankmat(eq.system);
  if (check::rank4(eq.system) != rm) return check::Verdict::infeasible;
  for (const check::Row& probe : eq.probes) {
    check::Matrix extended = eq.system;
    extended.push(probe);
    if (check::rankmat(extended) > rm) return check::Verdict::dangerous;
  }
  return check::Verdict::safe;
}

// Checks one line the way the driver takes it, and returns whether the driver accepts it.
bool crosscheck(std::string_view line) {
  check::Config config;
  const std::string fault = check::parseline(line, config);
  // The two readers agree: the checked one accepts what the plain one reads, unless its checks
  // reject it, and then reads the same four paths.
  bool plainthrew = false;
  std::vector<check::Path> paths;
  try {
    paths = check::splitpaths(std::string(line));
  } catch (const std::invalid_argument&) {
    plainthrew = true;
    require(fault == "not a number: stoi");
  } catch (const std::out_of_range&) {
    plainthrew = true;
    require(fault == "number out of range: stoi");
  }
  if (!fault.empty()) {
    require(plainthrew || fault.rfind("stoi") == std::string::npos);
    return false;
  }
  require(!plainthrew && paths.size() >= 4);
  for (std::size_t i = 0; i < 4; ++i) require(paths[i] == config[i]);

  bool overflowed = false;
  check::Verdict verdict{};
  try {
    verdict = check::classify(config);
  } catch (const check::Overflow&) {
    overflowed = true;
  }
  try {
    const check::Verdict expected = literal(config);
    if (!overflowed) require(verdict == expected);
  } catch (const check::Overflow&) {
  }
  return !overflowed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  check::Analysis whole;
  const bool ok = whole.feed(bytes) && whole.finish();
  const check::Tally& tally = whole.tally();
  require(0 <= tally.dangerous && tally.dangerous <= tally.feasible && tally.feasible <= tally.total);
  require(ok == whole.error().empty());
  require(ok || whole.error().rfind("line " + std::to_string(tally.total) + ": ", 0) == 0);
  require((tally.dangerous > 0) == !tally.first.empty());

  // Chunk boundaries change nothing.
  check::Analysis pieces;
  bool piecesok = true;
  for (std::size_t at = 0; at < size && piecesok; at += 7) piecesok = pieces.feed(bytes.substr(at, 7));
  piecesok = piecesok && pieces.finish();
  require(piecesok == ok && pieces.error() == whole.error());
  require(check::report(pieces.tally()) == check::report(tally));

  // Every line up to the first rejected one, checked on its own.
  std::int64_t lines = 0;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    ++lines;
    if (!crosscheck(rest.substr(0, end))) break;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  require(lines == tally.total);
  return 0;
}
