#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "config.hpp"

namespace gen {

// Calls visit(config) for every ordered choice of four catalogue paths, slot 0 varying slowest
// and slot 3 fastest, until visit returns false. This is the plain enumeration: with valid as
// the visitor it is the reference that enumerate is held to.
//
// Each loop draws from a copy of the catalogue of its own and swaps the chosen path into its
// slot, and back out when it moves on: the slot holds a copy of that path without a node being
// copied. Copy-assigning the path into the slot instead calls memcpy some 64^4 times a pass;
// measured when whole runs of regen_enum still went through here (g++ 12, Release), that made a
// run execute 35% more instructions (2.47e9 against 1.82e9) and take 65% longer (0.27 s
// against 0.17 s).
template <class Visit>
void visitall(const std::vector<Path>& catalogue, Visit&& visit) {
  std::array<std::vector<Path>, 4> own = {catalogue, catalogue, catalogue, catalogue};
  Config config;
  for (Path& p0 : own[0]) {
    config[0].swap(p0);
    for (Path& p1 : own[1]) {
      config[1].swap(p1);
      for (Path& p2 : own[2]) {
        config[2].swap(p2);
        for (Path& p3 : own[3]) {
          config[3].swap(p3);
          if (!visit(static_cast<const Config&>(config))) return;
          config[3].swap(p3);
        }
        config[2].swap(p2);
      }
      config[1].swap(p1);
    }
    config[0].swap(p0);
  }
}

// Writes to out, with its line feed, the line of every ordered choice of four catalogue paths
// that valid accepts, in the order of visitall: slot 0 varying slowest. Every node must lie in
// 0..3. Lines go to out in blocks; returns the number of lines out has taken, and stops at the
// first failed write, leaving out in its failed state.
std::uint64_t enumerate(const std::vector<Path>& catalogue, std::ostream& out);

// The whole generator run: reports "paths=N" on report, puts a new data file at path in one
// step (see replace), then reports "count=N" once the file is in place. If the file cannot be
// put there, reports "regen_enum: cannot write <path>: <reason>" instead of the count, with
// " (link to <target>)" after the path when it is a symbolic link (path and target as shown,
// so that no byte of them reaches the report raw), and the old file, if any, stays as it was.
// Returns 0 on success, 1 on failure or when a line of the report could not be written. Never
// creates a directory.
int run(const std::string& path, std::ostream& report);

}  // namespace gen
