#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "config.hpp"
#include "tables.hpp"

namespace check {

// A line in the short plain form: the plain form (four paths joined by '|', nodes single
// digits 0 to 3 joined by ',', nothing else) with at most `longest` nodes in every path.
// Each path is a code: a leading 1, then two bits per node, first node highest, so that every
// path of one to six nodes has its own code, at most 14 bits wide. paths holds the code of path
// i in bits 14 (3 - i) to 14 (3 - i) + 13.
struct Short {
  static constexpr int longest = 6;
  std::uint64_t paths = 0;
  std::uint64_t nodes = 0;                   // the bits of paths that hold nodes, not the leading 1s
  std::array<std::uint8_t, 4> length{};      // nodes of path i
  std::array<std::uint32_t, 4> occupancy{};  // byte v of entry i: the entries of path i equal to v
  std::array<std::uint8_t, 4> head{};        // first node of path i
  std::uint32_t heads = 0;                   // byte v: the paths that begin with v
  std::uint16_t edges = 0;                   // bit 4 * from + to for every edge
};

// Reads a line in the short plain form into s and returns true; returns false for any other
// line, which the table then does not take.
bool shortform(std::string_view line, Short& s);

// The tables of the line's configuration, as structure gives them.
ConfigTables tables(const Short& s);

// The canonical form of a configuration's class under relabelling: the key of a relabelling c'
// of c, where a relabelling p of the nodes maps c to c' with c'[p(i)] = p(c[i]), the same for
// every configuration of the class. The key holds the codes of the four paths of c', slot 0 in
// the highest 14 bits; it is never 0.
//
// The verdict is the same for every configuration of a class, so the class's key may stand for
// the verdict of each of its lines:
// - Relabelled together, configuration and reference edge give the same rows with their
//   unknowns permuted: walk counts and head orbits follow the nodes.
// - And the verdict does not depend on which edge is the reference. With A_e(z) the series of
//   walk counts W[R][t] of edge e = (R, S) (A_e(0) = 1), D_e(z) that of the rows x[h^m R] - x[h^m S],
//   and u the right-hand side's unit, the rows of orders 0 to 5 of the pair (e, f) are the
//   coefficients of A_e A_f (G_f - G_e), where G_e = D_e / A_e + u (1 / A_e - 1) / z. A_e A_f has
//   constant term 1, so the rows of orders up to t span the same space as those of G_f - G_e. So
//   the system spans the differences of the G_f (orders 0 to 4) of all edges, whichever edge is
//   the reference, and a probe of order 5 follows from it exactly when the order-5 terms of all
//   G_f agree modulo that span, again for any reference.
// The tests check both facts against the independent reference.
using Key = std::uint64_t;
Key canonical(const Short& s);

// The configuration whose paths a key of canonical holds, for the tests. A field of any other
// key without its leading 1 gives an empty path.
Config decode(Key key);

}  // namespace check
