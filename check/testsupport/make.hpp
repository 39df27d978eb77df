#pragma once
// For the tests: configurations and rows written compactly.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "matrix.hpp"
#include "reader.hpp"

namespace check {

// The configuration of a line that the reader must accept.
inline Config parsed(const std::string& line) {
  Config c;
  EXPECT_EQ(parseline(line, c), "") << line.substr(0, 40);
  return c;
}

// pattern, written count times, joined by ','.
inline std::string repeat(const std::string& pattern, int count) {
  std::string text = pattern;
  for (int i = 1; i < count; ++i) text += "," + pattern;
  return text;
}

// A row of integers, the last the right-hand side.
inline Row row(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e) {
  return {Rat(a), Rat(b), Rat(c), Rat(d), Rat(e)};
}

}  // namespace check
