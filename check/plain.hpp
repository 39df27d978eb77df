#pragma once

#include <string_view>

#include "tables.hpp"

namespace check {

// Reads a line in the plain form that regen_enum writes, straight into its tables: exactly four
// paths joined by '|', each one or more nodes joined by ',', every node a single digit 0 to 3,
// and nothing else (no blank, sign, carriage return or further path). tables must be as made
// (ConfigTables{}). Returns true, with tables holding what structure gives for the line's
// configuration, when the line has that form; returns false for any other line, with tables
// holding nothing of use, and the line is then for parseline to read or to reject.
// For a plain line both ways give the same paths, so the verdict does not depend on which one
// read it.
bool plain(std::string_view line, ConfigTables& tables);

}  // namespace check
