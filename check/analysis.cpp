#include "analysis.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "classify.hpp"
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
  switch (*verdict) {
    case Verdict::untested:
    case Verdict::infeasible:
      break;
    case Verdict::dangerous:
      if (tally_.first.empty()) tally_.first = text;
      ++tally_.dangerous;
      ++tally_.feasible;
      break;
    case Verdict::safe:
      ++tally_.feasible;
      break;
  }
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
    if (partial_.size() + end > linelimit) return toolong();
    bool ok;
    if (partial_.empty()) {
      ok = line(bytes.substr(0, end));
    } else {
      partial_.append(bytes.substr(0, end));
      ok = line(partial_);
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
  if (partial_.empty()) return true;
  const bool ok = line(partial_);
  partial_.clear();
  return ok;
}

namespace {

// The run without the final check of its output: the status of the analysis itself.
int analyse(const std::string& path, std::ostream& out) {
  const auto cannotread = [&](int error) {
    out << "regen_check: cannot read " << path << ": "
        << (error != 0 ? std::system_category().message(error) : std::string("read failed")) << '\n';
    return 1;
  };
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return cannotread(errno);

  Analysis analysis;
  std::vector<char> chunk(std::size_t{1} << 16);
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (std::ferror(file.get())) return cannotread(errno);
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
  out.flush();
  return out ? status : 1;
}

}  // namespace check
