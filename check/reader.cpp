#include "reader.hpp"

#include <limits>
#include <stdexcept>

namespace check {

namespace {

// Calls piece(text) for each piece of text cut at sep, in order, while piece returns true.
// Returns false if piece stopped it.
template <class Piece>
bool cut(std::string_view text, char sep, Piece&& piece) {
  // A plain scan: pieces are a few bytes long, too short to gain from memchr.
  const char* start = text.data();
  const char* const end = start + text.size();
  while (start != end) {
    const char* stop = start;
    while (stop != end && *stop != sep) ++stop;
    if (!piece(std::string_view(start, static_cast<std::size_t>(stop - start)))) return false;
    if (stop == end) break;
    start = stop + 1;
  }
  return true;
}

enum class Conversion { ok, invalid, range };

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Converts one field by the rules of std::stoi in base 10.
Conversion convert(std::string_view field, Node& value) {
  // A lone digit, as every field of a generated line is.
  if (field.size() == 1 && field[0] >= '0' && field[0] <= '9') {
    value = field[0] - '0';
    return Conversion::ok;
  }
  std::size_t i = 0;
  while (i < field.size() && space(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i == field.size() || field[i] < '0' || field[i] > '9') return Conversion::invalid;
  // The magnitude may reach 2^31 for the most negative value; beyond it only the digits are run.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<Node>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    if (magnitude <= limit) magnitude = magnitude * 10 + (field[i] - '0');
  if (magnitude > limit || (magnitude == limit && !negative)) return Conversion::range;
  value = static_cast<Node>(negative ? -magnitude : magnitude);
  return Conversion::ok;
}

void raise(Conversion c) {
  if (c == Conversion::invalid) throw std::invalid_argument("stoi");
  throw std::out_of_range("stoi");
}

}  // namespace

Path splitints(std::string segment) {
  Path path;
  cut(segment, ',', [&](std::string_view field) {
    Node value;
    if (const Conversion c = convert(field, value); c != Conversion::ok) raise(c);
    path.push_back(value);
    return true;
  });
  return path;
}

std::vector<Path> splitpaths(const std::string& line) {
  std::vector<Path> paths;
  cut(line, '|', [&](std::string_view segment) {
    paths.push_back(splitints(std::string(segment)));
    return true;
  });
  return paths;
}

std::string parseline(std::string_view line, Config& config) {
  std::size_t segments = 0;
  Conversion failure = Conversion::ok;
  cut(line, '|', [&](std::string_view segment) {
    Path* path = segments < config.size() ? &config[segments] : nullptr;
    if (path) path->clear();
    ++segments;
    return cut(segment, ',', [&](std::string_view field) {
      Node value;
      failure = convert(field, value);
      if (failure != Conversion::ok) return false;
      if (path) path->push_back(value);
      return true;
    });
  });
  if (failure == Conversion::invalid) return "not a number: stoi";
  if (failure == Conversion::range) return "number out of range: stoi";
  if (segments < config.size()) return "fewer than four paths";
  for (std::size_t slot = 0; slot < config.size(); ++slot) {
    if (config[slot].empty()) return "path " + std::to_string(slot) + " is empty";
    for (const Node v : config[slot])
      if (v < 0 || v > 3) return "node " + std::to_string(v) + " outside 0 to 3";
  }
  return {};
}

}  // namespace check
