#pragma once

namespace check {

// untested: fewer than two distinct edges. infeasible: the system has no rational solution.
// safe: solvable, and every probe row follows from the system. dangerous: solvable, and some
// probe row, appended to the system alone, raises its rank.
enum class Verdict { untested, infeasible, safe, dangerous };

}  // namespace check
