#include "verdicts.hpp"

#include <stdexcept>

#include "classify.hpp"

namespace check {

namespace {

constexpr int verdictshift = 56;
constexpr std::uint64_t keymask = (std::uint64_t{1} << verdictshift) - 1;

// Whether a line of these edges (bit 4 * from + to each) goes through the table: two or three
// distinct edges, as many as every line that regen_enum writes has. Each x & (x - 1) drops the
// lowest bit.
bool tabled(unsigned edges) {
  const unsigned two = edges & (edges - 1);  // 0 with fewer than two
  const unsigned three = two & (two - 1);
  return two != 0 && (three & (three - 1)) == 0;
}

// count, checked before anything is allocated.
std::size_t checked(std::size_t count) {
  if (count > (std::size_t{1} << 24) || (count & (count - 1)) != 0)
    throw std::invalid_argument("table size not a power of two up to 2^24");
  return count;
}

}  // namespace

Verdicts::Verdicts(std::size_t count) : table_(checked(count)) {}

std::size_t Verdicts::slot(Key key) const {
  // Fibonacci hashing: the high bits of the product mix every bit of the key. The slots go in
  // pairs, the class kept last first, so that two classes of one pair do not drive each other out.
  return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> 40) & (table_.size() - 1) & ~std::size_t{1};
}

std::optional<Verdict> Verdicts::find(Key key) const {
  if (table_.empty()) return std::nullopt;
  const std::size_t at = slot(key);
  std::uint64_t held = table_[at];
  if ((held & keymask) != key) {
    if (at + 1 == table_.size()) return std::nullopt;
    held = table_[at + 1];
    if ((held & keymask) != key) return std::nullopt;
  }
  return static_cast<Verdict>(held >> verdictshift);
}

void Verdicts::store(Key key, Verdict verdict) {
  if (table_.empty()) return;
  const std::size_t at = slot(key);
  if (at + 1 < table_.size()) table_[at + 1] = table_[at];
  table_[at] = key | std::uint64_t{static_cast<unsigned>(verdict)} << verdictshift;
}

std::optional<Verdict> Verdicts::line(std::string_view text) {
  Short s;
  if (!shortform(text, s)) return std::nullopt;
  // With fewer edges the decision is at once; the classes of lines with more are too many to
  // come back: on the benchmark's mixed lines, finding their keys costs more than the table saves.
  if (!tabled(s.edges)) return decide(tables(s));
  const Key key = canonical(s);
  if (const auto known = find(key)) return known;
  const Verdict verdict = decide(tables(s));
  store(key, verdict);
  return verdict;
}

}  // namespace check
