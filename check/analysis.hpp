#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "config.hpp"
#include "verdicts.hpp"

namespace check {

// The counts of a run. dangerous <= feasible <= total at all times.
struct Tally {
  std::int64_t total = 0;
  std::int64_t feasible = 0;  // safe or dangerous
  std::int64_t dangerous = 0;
  std::string first;          // the first dangerous line as read, empty while there is none
};

// The summary: "total T feasible F dangerous D\n", then "first <line>\n" if a line was dangerous,
// the line as shown gives it.
std::string report(const Tally& tally);

// The longest line taken, in bytes before its line feed. A longer line is rejected as soon as
// it has grown past the limit, so no input, not even an endless line, holds more than this.
inline constexpr std::size_t linelimit = std::size_t{1} << 20;

// The analysis of one data file, fed its bytes in order in chunks of any size. Lines end at a
// line feed, which is not part of the line; a last line without one is counted by finish. Each
// line is counted, read and classified at once, so memory does not grow with the file. A line
// longer than linelimit is rejected with "line N: longer than 1048576 bytes".
class Analysis {
 public:
  // With a table of verdicts by class of the given number of slots (Verdicts).
  explicit Analysis(std::size_t slots = Verdicts::slots) : verdicts_(slots) {}

  // Takes the next bytes. Returns false, and takes nothing more, once a line has been rejected.
  bool feed(std::string_view bytes);
  // Ends the input. Returns false if a line was rejected.
  bool finish();

  const Tally& tally() const { return tally_; }
  // "line N: <what is wrong>" for the rejected line, N counted from 1; empty while none was.
  const std::string& error() const { return error_; }

 private:
  bool line(std::string_view text);
  bool toolong();

  Tally tally_;
  Verdicts verdicts_;
  Config config_;
  std::string partial_;  // the start of a line that a chunk ended in
  std::string error_;
};

// The whole analyser run over the data file at path, reached as locate walks it. On success
// writes the report to out and returns 0. If the file cannot be reached, opened or read, writes
// "regen_check: cannot read <path>: <reason>", or "regen_check: cannot read <path> (link to
// <target>): <reason>" where a link was followed, <target> where the links led, path and target
// shown as shown() gives them; if a line is rejected, "regen_check: line N: ..."; in both cases
// no report, and returns 1. Also returns 1 when what it wrote did not reach out.
int run(const std::string& path, std::ostream& out);

}  // namespace check
