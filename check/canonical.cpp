#include "canonical.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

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

constexpr int codebits = 14;
constexpr std::uint64_t field = (std::uint64_t{1} << codebits) - 1;
constexpr std::uint64_t lowbits = 0x0055555555555555u;  // bit 0 of every node of the 56 bits

// Every permutation of the four values of two bits is affine over GF(2)^2: p(hi lo) = b xor
// lo c0 xor hi c1. So one relabelling maps every node of every path at once, bitwise: each mask
// is lowbits or 0 after a bit of b, c0, c1.
struct Affine {
  std::uint64_t b0, b1, lo0, lo1, hi0, hi1;
};
constexpr std::array<Affine, 24> affines = [] {
  std::array<Affine, 24> all{};
  for (std::size_t q = 0; q < 24; ++q) {
    const Perm& p = perms[q];
    const unsigned b = p[0], c0 = p[1] ^ p[0], c1 = p[2] ^ p[0];
    if ((b ^ c0 ^ c1) != p[3]) throw "not affine";
    const auto mask = [](unsigned bit) { return bit ? lowbits : 0; };
    all[q] = {mask(b & 1), mask(b >> 1), mask(c0 & 1), mask(c0 >> 1), mask(c1 & 1), mask(c1 >> 1)};
  }
  return all;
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

// The shift of the field of slot p[v] in a key, for each permutation p of perms and node v.
constexpr auto places = [] {
  std::array<std::array<std::uint8_t, 4>, 24> all{};
  for (std::size_t q = 0; q < 24; ++q)
    for (std::size_t v = 0; v < 4; ++v) all[q][v] = static_cast<std::uint8_t>(codebits * (3 - perms[q][v]));
  return all;
}();

// The key of the configuration relabelled by perms[q]: path v, its nodes mapped, in slot p[v].
inline Key relabelled(const Short& s, std::size_t q) {
  const Affine& a = affines[q];
  const std::uint64_t lo = s.paths & lowbits, hi = (s.paths >> 1) & lowbits;
  const std::uint64_t mapped0 = a.b0 ^ (lo & a.lo0) ^ (hi & a.hi0);
  const std::uint64_t mapped1 = a.b1 ^ (lo & a.lo1) ^ (hi & a.hi1);
  const std::uint64_t mapped = ((mapped1 << 1 | mapped0) & s.nodes) | (s.paths & ~s.nodes);
  const auto& to = places[q];
  return (mapped >> (3 * codebits)) << to[0] | ((mapped >> (2 * codebits)) & field) << to[1] |
         ((mapped >> codebits) & field) << to[2] | (mapped & field) << to[3];
}

}  // namespace

bool shortform(std::string_view line, Short& s) {
  // The line is copied with a 0 after it, which is neither a node nor a separator, so that no
  // read needs a test of the end. Four paths of six nodes and their separators make the longest.
  constexpr std::size_t longestline = 4 * (2 * Short::longest) - 1;
  if (line.empty() || line.size() > longestline) return false;
  char text[longestline + 1];
  std::memcpy(text, line.data(), line.size());
  text[line.size()] = 0;
  // A count of one in byte v, and the bit of each edge.
  static constexpr std::uint32_t one[4] = {1, 1u << 8, 1u << 16, 1u << 24};
  static constexpr auto bit = [] {
    std::array<std::uint16_t, 16> bits{};
    for (unsigned k = 0; k < 16; ++k) bits[k] = static_cast<std::uint16_t>(1u << k);
    return bits;
  }();
  static constexpr std::uint16_t mask[Short::longest + 1] = {0, 0x3, 0xf, 0x3f, 0xff, 0x3ff, 0xfff};

  const char* at = text;
  std::uint64_t paths = 0, nodes = 0;
  std::uint32_t heads = 0;
  unsigned edges = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0 && *at++ != '|') return false;
    unsigned v = static_cast<unsigned char>(*at++) - unsigned{'0'};
    if (v > 3) return false;
    std::uint64_t code = 4 | v;
    std::uint32_t occupancy = one[v];
    s.head[i] = static_cast<std::uint8_t>(v);
    heads += one[v];
    unsigned length = 1;
    while (*at == ',') {
      const unsigned next = static_cast<unsigned char>(at[1]) - unsigned{'0'};
      // Past the longest path the code would lose its leading bits.
      if (next > 3 || length == Short::longest) return false;
      at += 2;
      code = code << 2 | next;
      occupancy += one[next];
      edges |= bit[4 * v + next];
      v = next;
      ++length;
    }
    paths = paths << codebits | code;
    nodes = nodes << codebits | mask[length];
    s.length[i] = static_cast<std::uint8_t>(length);
    s.occupancy[i] = occupancy;
  }
  s.paths = paths;
  s.nodes = nodes;
  s.heads = heads;
  s.edges = static_cast<std::uint16_t>(edges);
  // The whole line read: a 0 of the line itself stops the reading too, short of its end.
  return at == text + line.size();
}

ConfigTables tables(const Short& s) {
  ConfigTables t;
  t.edges = EdgeSet(s.edges);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t v = 0; v < 4; ++v) t.occupancy[i][v] = static_cast<std::int32_t>((s.occupancy[i] >> (8 * v)) & 0xff);
    t.head[i] = s.head[i];
  }
  t.orbit = orbits(t.head);
  return t;
}

Key canonical(const Short& s) {
  // The candidates: the relabellings that number the nodes in the order of a signature that
  // moves with them (the node's path length and occurrences, how many paths begin with it,
  // whether its path begins with itself, the length of the path of its head), every order within
  // ties. Those of r(c), a relabelling of c, are p r^-1 for those p of c, and give the same
  // configurations; so the least key among them is the same for every configuration of a class.
  //
  // The signatures, made for all four nodes at once in words of a byte per node, then node v's
  // in bits 16 v to 16 v + 14: its path's length (3 bits) and occurrences (5 bits), how many
  // paths begin with it (3 bits), whether its path does (1 bit) and the length of its head's
  // path (3 bits). Bit 15 of each lane is left free for the comparisons below.
  const auto bytes = [](const std::array<std::uint8_t, 4>& b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  };
  const std::uint32_t lengths = bytes(s.length), heads = bytes(s.head);
  const std::uint32_t occurs = s.occupancy[0] + s.occupancy[1] + s.occupancy[2] + s.occupancy[3];
  const std::uint32_t other = heads ^ 0x03020100u;  // byte v is 0 where path v begins with v
  const std::uint32_t own = ((other | other >> 1) & 0x01010101u) ^ 0x01010101u;
  const std::uint32_t headlengths = bytes({s.length[s.head[0]], s.length[s.head[1]], s.length[s.head[2]],
                                           s.length[s.head[3]]});
  const std::uint32_t high = lengths << 5 | occurs;
  const std::uint32_t low = s.heads << 4 | own << 3 | headlengths;
  // Byte v of x to bits 16 v to 16 v + 7.
  const auto spread = [](std::uint64_t x) {
    x = (x | x << 16) & 0x0000ffff0000ffffu;
    return (x | x << 8) & 0x00ff00ff00ff00ffu;
  };
  const std::uint64_t sigs = spread(high) << 7 | spread(low);

  // All pairs compared at once: lane v of turned(r) holds node v - r's signature (mod 4), and
  // lane v of atleast(x, y) has its bit 15 set when x's lane v is at least y's (the free bit
  // stops every borrow). Rotations by 1 and 2 meet all six pairs of nodes.
  constexpr std::uint64_t top = 0x8000800080008000u;
  const auto turned = [&](int r) { return sigs << (16 * r) | sigs >> (64 - 16 * r); };
  const auto atleast = [&](std::uint64_t x, std::uint64_t y) { return ((x | top) - y) & top; };
  const std::uint64_t one = turned(1), two = turned(2), three = turned(3);
  const std::uint64_t up1 = atleast(one, sigs), up2 = atleast(two, sigs), up3 = atleast(three, sigs);
  const bool tie = ((up1 & atleast(sigs, one)) | (up2 & atleast(sigs, two))) != 0;
  if (!tie) {
    // Without ties the only order: p[v] is the number of nodes of a smaller signature, 3 less
    // the others of one at least as large; the four counts of two bits gathered into an index.
    std::uint64_t below = 0x0003000300030003u - ((up1 >> 15) + (up2 >> 15) + (up3 >> 15));
    below |= below >> 14;
    below = (below | below >> 28) & 0xff;
    return relabelled(s, indexes[below]);
  }

  std::array<unsigned, 4> sig;
  for (std::size_t v = 0; v < 4; ++v) sig[v] = static_cast<unsigned>(sigs >> (16 * v)) & 0xffffu;
  // below[v]: nodes of a smaller signature; level[v]: of the same one, itself included.
  std::array<unsigned, 4> below{};
  std::array<unsigned, 4> level = {1, 1, 1, 1};
  for (std::size_t v = 0; v < 4; ++v)
    for (std::size_t w = v + 1; w < 4; ++w) {
      below[w] += sig[v] < sig[w];
      below[v] += sig[w] < sig[v];
      const unsigned same = sig[v] == sig[w];
      level[v] += same;
      level[w] += same;
    }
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
    // The nodes below the leading 1; none in a field without one.
    const int nodes = (static_cast<int>(std::bit_width(code)) - 1) / 2;
    for (int at = nodes - 1; at >= 0; --at) c[slot].push_back(static_cast<Node>((code >> (2 * at)) & 3));
  }
  return c;
}

}  // namespace check
