#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "canonical.hpp"
#include "verdict.hpp"

namespace check {

// A table of verdicts by relabelling class, of fixed size: each slot holds one class's key
// (canonical) and its verdict. A key has a pair of slots; a class stored there takes the first,
// the class that held it moves to the second, and the class in the second is dropped. It holds verdicts of
// classes, never lines, and changes no verdict: a line's class has the verdict of each of its
// lines (canonical says why), and a line whose class is not there is decided itself.
class Verdicts {
 public:
  // 65,536 slots of 8 bytes: 512 KiB.
  static constexpr std::size_t slots = std::size_t{1} << 16;

  // A table of `count` slots, a power of two up to 2^24; 0 for no table, so that every line is
  // decided by itself.
  explicit Verdicts(std::size_t count = slots);

  // The verdict of a line in the short plain form (shortform): from the table when its class is
  // there, otherwise decided from the line and kept. Nothing for a line of any other form.
  std::optional<Verdict> line(std::string_view text);

  // The verdict kept for the class of key, if its pair of slots holds that class.
  std::optional<Verdict> find(Key key) const;
  // Keeps the verdict of the class of key in the first slot of its pair, as the class description says.
  void store(Key key, Verdict verdict);

 private:
  std::size_t slot(Key key) const;

  // The key in the low 56 bits, the verdict above; 0 is an empty slot, no key being 0.
  std::vector<std::uint64_t> table_;
};

}  // namespace check
