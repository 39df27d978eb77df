#pragma once
// For the tests of the table of verdicts: configurations of short paths, their lines, and their
// relabellings, written apart from the analyser's code.

#include <algorithm>
#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace check::reference {

using Nodes = std::array<std::vector<int>, 4>;

// The line of the paths in the plain form.
inline std::string join(const Nodes& c) {
  std::string line;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) line += '|';
    for (std::size_t k = 0; k < c[i].size(); ++k) {
      if (k > 0) line += ',';
      line += static_cast<char>('0' + c[i][k]);
    }
  }
  return line;
}

// The 24 relabellings, p[v] the new name of node v.
inline std::vector<std::array<int, 4>> relabellings() {
  std::vector<std::array<int, 4>> all;
  std::array<int, 4> p = {0, 1, 2, 3};
  do all.push_back(p);
  while (std::next_permutation(p.begin(), p.end()));
  return all;
}

// The configuration relabelled by p: slot p[i] holds path i with every node v renamed p[v].
inline Nodes relabel(const Nodes& c, const std::array<int, 4>& p) {
  Nodes out;
  for (std::size_t i = 0; i < 4; ++i)
    for (const int v : c[i]) out[static_cast<std::size_t>(p[i])].push_back(p[static_cast<std::size_t>(v)]);
  return out;
}

// Whether regen_enum writes the configuration: every path of distinct nodes, every node at most
// one successor, at least two distinct edges, no cycle of successors.
inline bool generated(const Nodes& c) {
  int next[4] = {-1, -1, -1, -1};
  int edges = 0;
  for (const auto& p : c) {
    for (std::size_t a = 0; a < p.size(); ++a)
      for (std::size_t b = a + 1; b < p.size(); ++b)
        if (p[a] == p[b]) return false;
    for (std::size_t k = 1; k < p.size(); ++k) {
      int& n = next[p[k - 1]];
      if (n >= 0 && n != p[k]) return false;
      if (n < 0) ++edges;
      n = p[k];
    }
  }
  if (edges < 2) return false;
  for (int start = 0; start < 4; ++start) {
    int v = start;
    for (int steps = 0; steps < 4 && v >= 0; ++steps) v = next[v];
    if (v >= 0) return false;
  }
  return true;
}

// A configuration that regen_enum writes, drawn at random.
inline Nodes generatedconfig(std::mt19937_64& random) {
  for (;;) {
    Nodes c;
    for (auto& p : c) {
      p = {0, 1, 2, 3};
      std::shuffle(p.begin(), p.end(), random);
      p.resize(1 + random() % 4);
    }
    if (generated(c)) return c;
  }
}

// Paths of one to `longest` nodes, every node drawn from 0..3 (repeats, cycles, loops), or, in
// every third draw, all but the heads drawn from a pair of nodes, for few edges.
inline Nodes randomconfig(std::mt19937_64& random, std::size_t longest = 6) {
  Nodes c;
  const bool pair = random() % 3 == 0;
  const int nodes[2] = {static_cast<int>(random() % 4), static_cast<int>(random() % 4)};
  for (auto& p : c) {
    p.resize(1 + random() % longest);
    for (std::size_t k = 0; k < p.size(); ++k)
      p[k] = pair && k > 0 ? nodes[random() % 2] : static_cast<int>(random() % 4);
  }
  return c;
}

}  // namespace check::reference
