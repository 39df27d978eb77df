#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "config.hpp"

namespace gen {

// Offers every ordered choice of four catalogue paths to valid, slot 0 varying slowest, and
// writes the line of each accepted configuration with its line feed to out. Returns the number
// of lines handed to out; stops at the first failed write, leaving out in its failed state.
std::uint64_t enumerate(const std::vector<Path>& catalogue, std::ostream& out);

// The whole generator run: reports "paths=N" on report, truncates and rewrites the data file at
// path, then reports "count=N" once every line has reached the file. If the file cannot be
// opened, written or closed, reports "regen_enum: cannot write <path>: <reason>" instead of the
// count and returns 1; otherwise returns 0. Never creates a directory.
int run(const std::string& path, std::ostream& report);

}  // namespace gen
