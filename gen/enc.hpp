#pragma once

#include <string>

#include "config.hpp"

namespace gen {

// Appends the text of one path as it stands in a line: its nodes joined by ',', each node as
// the one digit '0' + node. Nodes must lie in 0..9.
void encpath(std::string& out, const Path& path);

// Returns the line of a configuration, without its line feed: the four paths in slot order,
// each as encpath writes it, joined by '|'; "0|0|0|0,1,2" for example.
std::string enc(const Config& config);

}  // namespace gen
