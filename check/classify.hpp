#pragma once

#include "config.hpp"
#include "tables.hpp"
#include "verdict.hpp"

namespace check {

// The verdict of a configuration that meets derive's limits: untested with fewer than two
// distinct edges; infeasible when rank4 of the system is below its rankmat; dangerous when it is
// feasible and some probe row, appended alone, raises rankmat; safe otherwise.
//
// Exact for every such configuration: the 64-bit integer path decides every line whose values
// fit; a line where any walk count, equation sum or step of the elimination would leave 64 bits
// is decided again with big integers (bigclassify).
Verdict classify(const Config& config);

// The same verdict from the tables that structure gives (walk counts not needed), by decide64
// with the big-integer fallback. The analyser's run decides every line this way.
Verdict decide(const ConfigTables& structure);

// The 64-bit integer path alone, row by row: the rows are built when first needed, orders 0 to
// 4 one order at a time and each order edge by edge, the walk counts one column at a time for
// them, and each row goes into an echelon basis of integer rows, reduced fraction-free (Basis).
// The first contradictory row decides infeasible, without building the rest; rows that reduce to
// zero are dropped. Only a feasible line gets its probes, each reduced against the system alone;
// the first that the system does not span decides dangerous. Rank and consistency do not depend
// on the order of the rows, so the verdict is that of the whole system. Throws Overflow where a
// value leaves 64 bits.
Verdict decide64(const ConfigTables& structure);

// The whole system at once, the plain way: all tables, all equations, one elimination of the
// system, then each probe against its reduced form. Throws Overflow where a value leaves 64
// bits. The tests check the row-by-row decision against it.
Verdict classify64(const Config& config);

}  // namespace check
