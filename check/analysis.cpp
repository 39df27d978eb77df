#include "analysis.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "classify.hpp"
#include "locate.hpp"
#include "plain.hpp"
#include "reader.hpp"
#include "shown.hpp"

namespace check {

std::string report(const Tally& tally) {
  std::string text = "total " + std::to_string(tally.total) + " feasible " + std::to_string(tally.feasible) +
                     " dangerous " + std::to_string(tally.dangerous) + "\n";
  if (!tally.first.empty()) text += "first " + shown(tally.first) + "\n";
  return text;
}

bool Analysis::line(std::string_view text) {
  ++tally_.total;
  // The short plain form through the table of verdicts by class; any other plain line straight
  // into the tables; every other line, and every fault, by the reader.
  std::optional<Verdict> verdict = verdicts_.line(text);
  if (!verdict) {
    ConfigTables tables;
    if (!plain(text, tables)) {
      const std::string fault = parseline(text, config_);
      if (!fault.empty()) {
        error_ = "line " + std::to_string(tally_.total) + ": " + fault;
        return false;
      }
      tables = structure(config_);
    }
    verdict = decide(tables);
  }
  // Counted without a branch on the verdict, which follows no pattern from line to line.
  const Verdict v = *verdict;
  tally_.feasible += v == Verdict::safe || v == Verdict::dangerous;
  tally_.dangerous += v == Verdict::dangerous;
  if (v == Verdict::dangerous && tally_.first.empty()) tally_.first = text;
  return true;
}

bool Analysis::toolong() {
  ++tally_.total;
  error_ = "line " + std::to_string(tally_.total) + ": longer than " + std::to_string(linelimit) + " bytes";
  return false;
}

bool Analysis::feed(std::string_view bytes) {
  if (!error_.empty()) return false;
  for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
    // Bytes held from earlier chunks count too: with 1048570 held, a line feed at offset 6 is
    // accepted and one at offset 7 rejected.
    if (partial_.size() + end > linelimit) return toolong();
    bool ok;
    if (partial_.empty()) {
      ok = line(bytes.substr(0, end));
    } else {
      partial_.append(bytes.substr(0, end));
      ok = line(partial_);
      // Cleared only after line returns, because its text is a view into partial_.
      partial_.clear();
    }
    if (!ok) return false;
  }
  // The start of a line already longer than the limit is rejected without waiting for its end.
  if (partial_.size() + bytes.size() > linelimit) return toolong();
  partial_.append(bytes);
  return true;
}

bool Analysis::finish() {
  if (!error_.empty()) return false;
  // Input that ends in a line feed leaves nothing here, so no extra empty line is counted.
  if (partial_.empty()) return true;
  const bool ok = line(partial_);
  partial_.clear();
  return ok;
}

namespace {

// The run without the final check of its output: the status of the analysis itself.
int analyse(const std::string& path, std::ostream& out) {
  const Way way = locate(path);
  const auto cannotread = [&](const std::string& why) {
    out << "regen_check: cannot read " << shown(path);
    if (!way.target.empty()) out << " (link to " << shown(way.target) << ")";
    out << ": " << why << '\n';
    return 1;
  };
  if (!way.error.empty()) return cannotread(way.error);
  const Fd file = openfile(way);
  if (file.get() < 0) return cannotread(reason(errno));

  Analysis analysis;
  std::vector<char> chunk(std::size_t{1} << 16);
  for (;;) {
    // One read at a time: a terminal's end-of-file character ends the input at once.
    const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
    if (n < 0) return cannotread(reason(errno));
    const auto got = static_cast<std::size_t>(n);
    if (!analysis.feed({chunk.data(), got}) || (got == 0 && !analysis.finish())) {
      out << "regen_check: " << analysis.error() << '\n';
      return 1;
    }
    if (got == 0) break;
  }
  out << report(analysis.tally());
  return 0;
}

}  // namespace

int run(const std::string& path, std::ostream& out) {
  const int status = analyse(path, out);
  // Buffered output may fail only when flushed, so the stream is tested afterwards.
  out.flush();
  return out ? status : 1;
}

}  // namespace check
