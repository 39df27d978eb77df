#pragma once

#include <string>

#include "config.hpp"

namespace gen {

// Appends the line of a configuration, without its line feed, to out: the four paths in slot
// order joined by '|', the nodes of a path joined by ',', each node as the one digit '0' + node.
// Nodes must lie in 0..9.
void encto(std::string& out, const Config& config);

// Returns the line of a configuration, without its line feed; "0|0|0|0,1,2" for example.
std::string enc(const Config& config);

}  // namespace gen
