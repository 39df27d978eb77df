#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "canonical.hpp"
#include "verdict.hpp"

namespace check {

// A table of verdicts by relabelling class, of fixed size: each slot holds one class's key
// (canonical) and its verdict. A key has a bucket of four slots (all the slots of a smaller
// table), the class stored last first: a class stored there takes the first slot, the others
// move down one, and the class in the last is dropped. It holds verdicts of classes, never
// lines, and changes no verdict: a line's class has the verdict of each of its lines (canonical
// says why), and a line whose class is not there is decided itself.
class Verdicts {
 public:
  // 32,768 slots of 8 bytes: 256 KiB, half a core's second-level cache on the machines measured;
  // twice as many slots made fewer decisions on the generated file but took longer to search.
  // A bucket is half a 64-byte cache line.
  static constexpr std::size_t slots = std::size_t{1} << 15;
  static constexpr std::size_t ways = 4;

  // A table of `count` slots, a power of two up to 2^24; 0 for no table, so that every line is
  // decided by itself.
  explicit Verdicts(std::size_t count = slots);

  // The verdict of a line in the short plain form (shortform): from the table when its class is
  // there, otherwise decided from the line and kept. Nothing for a line of any other form.
  std::optional<Verdict> line(std::string_view text);

  // The verdict kept for the class of key, if its bucket holds that class.
  std::optional<Verdict> find(Key key) const;
  // Keeps the verdict of the class of key in the first slot of its bucket, as the class
  // description says.
  void store(Key key, Verdict verdict);

 private:
  std::uint64_t* bucket(Key key) const;

  struct Free {
    void operator()(std::uint64_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
  };
  // The key in the low 56 bits, the verdict above; 0 is an empty slot, no key being 0. Aligned
  // to a cache line, so that no bucket straddles two.
  std::unique_ptr<std::uint64_t[], Free> table_;
  std::size_t size_;
  std::size_t ways_;  // ways, or all the slots of a smaller table
};

}  // namespace check
