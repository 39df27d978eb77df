/*
 * Runs valid over a table of literal configurations and compares each verdict with the expected
 * one. The rows separate its three grounds for refusal: too few distinct edges, a node with two
 * successors, and a cycle.
 */
#include "valid.hpp"

#include <gtest/gtest.h>

namespace gen {
namespace {

struct Case {
  const char* what;
  Config config;
  bool accepted;
};

TEST(Valid, DecidesTheTableOfCases) {
  // Every cycle row has at least two distinct edges, so the edge count cannot be what refuses it.
  // In {0, 1}, {2, 3}, {3, 2} the walk from 0 ends at 1, and only the starts at 2 and 3 find the
  // cycle.
  const Case cases[] = {
      {"four single nodes: no edge", {{{0}, {1}, {2}, {3}}}, false},
      {"one edge in every slot: one distinct edge", {{{0, 1}, {0, 1}, {0, 1}, {0, 1}}}, false},
      {"the first configuration written", {{{0}, {0}, {0}, {0, 1, 2}}}, true},
      {"node 0 with successors 1 and 2", {{{0, 1}, {0, 2}, {2}, {3}}}, false},
      {"conflict inside one path", {{{0, 1, 0, 2}, {1}, {2}, {3}}}, false},
      {"two-node cycle", {{{0, 1}, {1, 0}, {2}, {3}}}, false},
      {"three-node cycle", {{{0, 1, 2}, {2, 0}, {3}, {3}}}, false},
      {"four-node cycle", {{{0, 1, 2, 3}, {3, 0}, {0}, {0}}}, false},
      {"cycle not reached from node 0", {{{0, 1}, {2, 3}, {3, 2}, {0}}}, false},
      {"self-loop", {{{2, 2}, {0, 1}, {1, 3}, {0}}}, false},
      {"self-loop on node 0 beside an edge", {{{0, 0}, {1, 2}, {3}, {3}}}, false},
      {"self-loop on node 1 beside an edge", {{{1, 1}, {2, 3}, {0}, {0}}}, false},
      {"self-loop on node 2 beside an edge", {{{2, 2}, {0, 1}, {3}, {3}}}, false},
      {"self-loop on node 3 beside an edge", {{{3, 3}, {0, 1}, {2}, {2}}}, false},
      {"shared successor", {{{0, 2}, {1, 2}, {3}, {3}}}, true},
      {"two separate edges", {{{0, 1}, {2, 3}, {0}, {0}}}, true},
      {"repeated edge counts once", {{{1, 2}, {0, 1, 2}, {3}, {3}}}, true},
      {"three edges in one path", {{{0, 1, 2, 3}, {0}, {0}, {0}}}, true},
      {"edges only in the last slot", {{{3}, {2}, {1}, {3, 2, 1, 0}}}, true},
      {"empty paths add nothing", {{{}, {0, 1}, {}, {1, 2}}}, true},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and what tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(valid(c.config), c.accepted) << c.what;
}

}  // namespace
}  // namespace gen
