#pragma once

#include <array>
#include <type_traits>

#include "matrix.hpp"

namespace check {

// The row space of the rows added so far, held as at most four rows in echelon form: row i has
// 1/1 in its pivot column, one of the coefficient columns 0 to 3, and 0/1 in the pivot columns
// of the rows kept before it. A row that reduces to zero is not kept, and a row whose coefficients reduce to zero but
// whose right-hand side does not is a contradiction, which is not kept either; so a basis that
// has seen no contradiction has rank4 = rankmat = size of the rows added, whatever their order.
//
// Entries are exact Rats from integer rows; a pivot of 1 or -1 is taken where there is one, so
// that the entries stay integers. Like the Rat operators, add and spans throw Overflow where a
// value leaves 64 bits, and the basis is then of no further use.
class Basis {
 public:
  enum class Outcome {
    spanned,        // the row lies in the row space; nothing changes
    added,          // the row raises the rank of the coefficients; it is kept
    contradiction,  // the row reduces to 0 0 0 0 c with c not 0: the rows have no solution
  };

  // Reduces row against the basis and keeps it if it raises the rank.
  Outcome add(Row row);

  // True when row lies in the row space: appended to the rows added so far, it would not
  // raise their rankmat.
  bool spans(Row row) const;

  int rank() const { return size_; }

 private:
  // Subtracts from row the combination of the basis rows that clears every pivot column.
  void reduce(Row& row) const;

  // Rows 0 to size_ - 1, each made by add; the slots are left unmade until then, since making
  // all four costs a good part of deciding a line that needs only one or two.
  union Slots {
    Slots() {}
    Row rows[4];
  };
  static_assert(std::is_trivially_destructible_v<Row> && std::is_trivially_copyable_v<Row>);

  Slots slots_;
  std::array<int, 4> pivot_{};
  int size_ = 0;
  bool integral_ = true;  // every entry of every row kept is an integer
};

}  // namespace check
