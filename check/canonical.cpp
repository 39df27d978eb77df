#include "canonical.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace check {

namespace {

// The 24 permutations of the nodes, p[v] the new label of node v.
using Perm = std::array<std::uint8_t, 4>;
constexpr std::array<Perm, 24> perms = [] {
  std::array<Perm, 24> all{};
  Perm p = {0, 1, 2, 3};
  for (Perm& q : all) {
    q = p;
    std::next_permutation(p.begin(), p.end());
  }
  return all;
}();

// For each permutation, the image of every byte of four nodes (two bits each) under it.
constexpr auto images = [] {
  std::array<std::array<std::uint8_t, 256>, 24> table{};
  for (std::size_t q = 0; q < 24; ++q)
    for (unsigned b = 0; b < 256; ++b) {
      unsigned image = 0;
      for (unsigned d = 0; d < 4; ++d) image |= unsigned{perms[q][(b >> (2 * d)) & 3]} << (2 * d);
      table[q][b] = static_cast<std::uint8_t>(image);
    }
  return table;
}();

// The index in perms of the permutation with p[v] = rank[v]: each entry 0..3 as two bits.
constexpr auto indexes = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t q = 0; q < 24; ++q) {
    unsigned bits = 0;
    for (unsigned v = 0; v < 4; ++v) bits |= unsigned{perms[q][v]} << (2 * v);
    table[bits] = static_cast<std::uint8_t>(q);
  }
  return table;
}();

constexpr int codebits = 14;

// The key of the configuration relabelled by perms[q]: path v, its nodes mapped, in slot p[v].
Key relabelled(const Short& s, std::size_t q) {
  const auto& image = images[q];
  Key key = 0;
  for (std::size_t v = 0; v < 4; ++v) {
    const unsigned bits = 2u * s.length[v];
    const unsigned nodes = s.code[v] ^ (1u << bits);
    const unsigned mapped = (unsigned{image[nodes & 0xff]} | unsigned{image[nodes >> 8]} << 8) & ((1u << bits) - 1);
    key |= Key{mapped | (1u << bits)} << (codebits * (3 - perms[q][v]));
  }
  return key;
}

}  // namespace

bool shortform(std::string_view line, Short& s) {
  const char* at = line.data();
  const char* const end = at + line.size();
  s.occurs = {};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != '|') return false;
      ++at;
    }
    unsigned code = 1;
    unsigned length = 0;
    for (;;) {
      if (at == end || length == Short::longest) return false;
      const unsigned v = static_cast<unsigned char>(*at++) - unsigned{'0'};
      if (v > 3) return false;
      code = code << 2 | v;
      ++s.occurs[v];
      ++length;
      if (at == end || *at != ',') break;
      ++at;
    }
    s.code[i] = static_cast<std::uint16_t>(code);
    s.length[i] = static_cast<std::uint8_t>(length);
  }
  return at == end;
}

Key canonical(const Short& s) {
  // Every relabelling maps the candidates of c onto those of its image: the orders of the nodes
  // by a signature that moves with the nodes (the node's path length and occurrences, how many
  // paths begin with it, whether its path begins with itself, the length of the path of its
  // head), every order within ties. The least key over them is the least over the whole class
  // restricted to these orders, the same for every configuration of the class.
  std::array<unsigned, 4> head, heads{}, sig;
  for (std::size_t v = 0; v < 4; ++v) {
    head[v] = (s.code[v] >> (2 * (s.length[v] - 1))) & 3u;
    ++heads[head[v]];
  }
  for (std::size_t v = 0; v < 4; ++v)
    sig[v] = (((s.length[v] * 32u + s.occurs[v]) * 8u + heads[v]) * 2u + (head[v] == v)) * 8u + s.length[head[v]];

  // below[v]: nodes of a smaller signature; level[v]: of the same one, itself included.
  std::array<unsigned, 4> below{}, level = {1, 1, 1, 1};
  for (std::size_t v = 0; v < 4; ++v)
    for (std::size_t w = v + 1; w < 4; ++w) {
      below[w] += sig[v] < sig[w];
      below[v] += sig[w] < sig[v];
      const unsigned same = sig[v] == sig[w];
      level[v] += same;
      level[w] += same;
    }
  if (level[0] + level[1] + level[2] + level[3] == 4)
    return relabelled(s, indexes[below[0] | below[1] << 2 | below[2] << 4 | below[3] << 6]);

  Key least = ~Key{0};
  for (std::size_t q = 0; q < 24; ++q) {
    bool fits = true;
    for (std::size_t v = 0; v < 4; ++v) fits = fits && perms[q][v] - below[v] < level[v];
    if (fits) least = std::min(least, relabelled(s, q));
  }
  return least;
}

Config decode(Key key) {
  Config c;
  for (std::size_t slot = 0; slot < 4; ++slot) {
    const unsigned code = (key >> (codebits * (3 - slot))) & ((1u << codebits) - 1);
    for (int at = (std::bit_width(code) - 1) / 2 - 1; at >= 0; --at) c[slot].push_back((code >> (2 * at)) & 3);
  }
  return c;
}

}  // namespace check
