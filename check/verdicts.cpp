#include "verdicts.hpp"

#include <algorithm>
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

Verdicts::Verdicts(std::size_t count)
    : table_(static_cast<std::uint64_t*>(
          ::operator new[](std::max(checked(count), ways) * sizeof(std::uint64_t), std::align_val_t{64}))),
      size_(count),
      ways_(std::min(count, ways)) {
  // A table of fewer slots than a bucket has the rest of one, kept empty.
  std::fill_n(table_.get(), std::max(size_, ways), std::uint64_t{0});
}

std::uint64_t* Verdicts::bucket(Key key) const {
  // Fibonacci hashing: the high bits of the product mix every bit of the key.
  const auto at = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> 40) & (size_ - 1) & ~(ways_ - 1);
  return table_.get() + at;
}

std::optional<Verdict> Verdicts::find(Key key) const {
  if (size_ == 0) return std::nullopt;
  // All four slots, with no branch on which one holds the key: which it is follows no pattern,
  // and a branch on it would be mispredicted and wait for the whole canonical form. A slot past
  // a small table's slots is empty and holds no key; the first slot with the key wins.
  const std::uint64_t* const slots = bucket(key);
  std::uint64_t held = 0;
  for (std::size_t i = ways; i-- > 0;) held = (slots[i] & keymask) == key ? slots[i] : held;
  if (held == 0) return std::nullopt;
  return static_cast<Verdict>(held >> verdictshift);
}

void Verdicts::store(Key key, Verdict verdict) {
  if (size_ == 0) return;
  std::uint64_t* const slots = bucket(key);
  for (std::size_t i = ways_ - 1; i > 0; --i) slots[i] = slots[i - 1];
  slots[0] = key | std::uint64_t{static_cast<unsigned>(verdict)} << verdictshift;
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
