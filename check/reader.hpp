#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"

namespace check {

// Both cutters split a text at every separator ('|' between segments, ',' between fields); a
// final empty piece is dropped, so "a|b|" has two pieces, "|" one empty piece, "" none. This is
// what repeated std::getline with the separator yields.
//
// A field converts as std::stoi in base 10: leading white space (" \t\n\v\f\r") is skipped, an
// optional '+' or '-' is taken, then the longest run of decimal digits; whatever follows is
// ignored. No digit there: std::invalid_argument("stoi"). A value outside the 32-bit signed
// range, however many digits it has: std::out_of_range("stoi").

// splitints and splitpaths are the plain cutters, reporting errors by exception as std::stoi
// does. The analyser's run uses parseline; the tests and the fuzz target check it against these.

// Returns the path of one segment, one node per field. Throws the errors of the conversion.
Path splitints(std::string segment);

// Returns the paths of all segments of a line, converting every field of every segment in
// order; the first error of a conversion ends it and passes on unchanged.
std::vector<Path> splitpaths(const std::string& line);

// Parses one line of the data file into config without allocating once config's paths have
// grown. The line must hold at least four segments, each of the first four non-empty, every
// node in 0 to 3; segments after the fourth are converted and then ignored. Returns an empty
// string when config holds the line's first four paths, otherwise what is wrong with the line:
// a conversion error (its text ends in "stoi"), then the first fault of the structure.
std::string parseline(std::string_view line, Config& config);

}  // namespace check
