#pragma once

#include <cstdint>
#include <string>

namespace check {

// The floor of the analyser's speed, for the benchmarks: reads the file at path in the same
// 64 KiB chunks as the analysis, cuts it into lines at each line feed and every line into its
// four paths, each field's digits converted to a node, and does nothing else. Returns the
// number of lines plus the sum of all nodes and of where the paths end (so that no work can be
// left out), or -1 when the file cannot be read.
std::int64_t floorread(const std::string& path);

}  // namespace check
