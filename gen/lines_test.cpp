#include "lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "enc.hpp"

namespace gen {
namespace {

// A stream buffer without a buffer of its own that takes its first limit bytes and refuses
// the rest.
class Limited : public std::streambuf {
 public:
  explicit Limited(std::size_t limit) : limit_(limit) {}
  const std::string& taken() const { return taken_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()) || taken_.size() == limit_) return traits_type::eof();
    taken_ += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::size_t limit_;
  std::string taken_;
};

// A stream buffer without a buffer of its own that keeps what it takes and the size of each
// piece it was handed.
class Pieces : public std::streambuf {
 public:
  const std::string& taken() const { return taken_; }
  const std::vector<std::size_t>& sizes() const { return sizes_; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    taken_.append(data, static_cast<std::size_t>(size));
    sizes_.push_back(static_cast<std::size_t>(size));
    return size;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    taken_ += traits_type::to_char_type(c);
    sizes_.push_back(1);
    return c;
  }

 private:
  std::string taken_;
  std::vector<std::size_t> sizes_;
};

// The list of slot 3's paths that holds index alone.
std::vector<std::uint32_t> one(std::size_t index) { return {static_cast<std::uint32_t>(index)}; }

TEST(Lines, WriteWhatEncWritesAcrossBlocks) {
  // Catalogues of paths of every length up to four nodes, whose texts all fit in a word with
  // their separator, and up to nine, some longer than a word; texts end anywhere within their
  // words. Slot 3 takes lists of every length up to the whole catalogue, in changing orders,
  // with repeats. Enough lines for several blocks. Lines of words go to the stream in pieces of
  // exactly a block, a line across the edge finished in the next, and the rest at the end.
  const std::vector<Path> catalogues[] = {
      {{}, {7}, {0, 1}, {2, 3, 0}, {3, 2, 1, 0}, {9, 8}, {1, 2, 3}},
      {{}, {7}, {0, 1}, {2, 3, 0}, {3, 2, 1, 0}, {1, 2, 3, 4, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const std::vector<Path>& paths : catalogues) {
    Pieces pieces;
    std::ostream out(&pieces);
    Lines lines(paths, out);
    std::string expected;
    std::uint64_t written = 0;
    for (std::size_t round = 0; expected.size() <= 4 * Lines::blocksize; ++round)
      for (std::size_t i0 = 0; i0 < paths.size(); ++i0)
        for (std::size_t i1 = 0; i1 < paths.size(); ++i1) {
          const std::size_t i2 = (i0 + i1 + round) % paths.size();
          std::vector<std::uint32_t> lasts;
          for (std::size_t k = 0; k < (i0 + round) % (paths.size() + 2); ++k)
            lasts.push_back(static_cast<std::uint32_t>((k * (i1 + 1) + round) % paths.size()));
          ASSERT_TRUE(lines.put(lines.head({i0, i1}), i2, lasts));
          for (const std::uint32_t i3 : lasts) {
            expected += enc({paths[i0], paths[i1], paths[i2], paths[i3]}) + '\n';
            ++written;
          }
        }
    EXPECT_TRUE(lines.hand());
    EXPECT_EQ(lines.count(), written);
    EXPECT_TRUE(pieces.taken() == expected) << "the lines of the catalogue of " << paths.size() << " paths differ";
    if (&paths == &catalogues[0]) {
      const std::vector<std::size_t>& sizes = pieces.sizes();
      ASSERT_GE(sizes.size(), 4u);
      EXPECT_EQ(std::count(sizes.begin(), sizes.end() - 1, Lines::blocksize), static_cast<std::ptrdiff_t>(sizes.size() - 1))
          << "a piece before the last is not a whole block";
    }
  }
}

TEST(Lines, FillEachBlockToItsEdgeWhateverTheWidestText) {
  // Catalogues whose widest text is 1, 3, ..., 17 characters, and so every remainder of the
  // texts and the head in words of eight. After a filler of F bytes of short lines, lines of the
  // widest text in every slot fill the first block, and as F runs through the length of such a
  // line, the last of them to go into the block meets every amount of room left that lets it in,
  // the least among them (where lines of words go in whole blocks, the line across the edge
  // begins at every distance before it). Under AddressSanitizer no copy writes past the block or
  // the head, which are allocated at their exact sizes.
  for (std::size_t nodes = 1; nodes <= 9; ++nodes) {
    std::vector<Path> paths = {{}};
    for (std::size_t k = 1; k <= nodes; ++k) {
      Path path;
      for (std::size_t i = 0; i < k; ++i) path.push_back(static_cast<Node>((k + i) % 10));
      paths.push_back(path);
    }
    const std::size_t widest = nodes;
    const std::string wide = enc({paths[widest], paths[widest], paths[widest], paths[widest]}) + '\n';
    ASSERT_EQ(wide.size(), 8 * nodes);
    for (std::size_t filler = 4; filler < 4 + wide.size(); ++filler) {
      std::ostringstream out;
      Lines lines(paths, out);
      std::string expected;
      std::uint64_t written = 0;
      // Short lines of 4 to 8 bytes, one for each slot that holds the path of one node.
      for (std::size_t left = filler; left > 0; ++written) {
        const std::size_t size = left <= 8 ? left : std::min<std::size_t>(8, left - 4);
        left -= size;
        const auto slot = [&](std::size_t s) { return s < size - 4 ? std::size_t{1} : std::size_t{0}; };
        ASSERT_TRUE(lines.put(lines.head({slot(0), slot(1)}), slot(2), one(slot(3))));
        expected += enc({paths[slot(0)], paths[slot(1)], paths[slot(2)], paths[slot(3)]}) + '\n';
      }
      ASSERT_EQ(expected.size(), filler);
      while (lines.count() == 0) {
        ASSERT_TRUE(lines.put(lines.head({widest, widest}), widest, one(widest)));
        expected += wide;
        ++written;
      }
      EXPECT_TRUE(lines.hand());
      EXPECT_EQ(lines.count(), written);
      ASSERT_TRUE(out.str() == expected) << "widest text " << 2 * nodes - 1 << ", filler " << filler;
    }
  }
}

TEST(Lines, WriteLinesLongerThanABlock) {
  // A path of 3/16 as many nodes as a block has bytes in every slot makes a line of some 1.5
  // blocks; the block grows to take it, between short lines.
  Path wide;
  for (std::size_t i = 0; i < Lines::blocksize * 3 / 16; ++i) wide.push_back(static_cast<Node>(i % 10));
  const std::vector<Path> paths = {{0}, wide};
  std::ostringstream out;
  Lines lines(paths, out);
  std::string expected;
  for (const std::array<std::size_t, 4>& slots : {std::array<std::size_t, 4>{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 1, 0}, {0, 1, 1, 1}}) {
    ASSERT_TRUE(lines.put(lines.head({slots[0], slots[1]}), slots[2], one(slots[3])));
    expected += enc({paths[slots[0]], paths[slots[1]], paths[slots[2]], paths[slots[3]]}) + '\n';
  }
  ASSERT_GT(expected.size(), 2 * Lines::blocksize);
  EXPECT_TRUE(lines.hand());
  EXPECT_EQ(lines.count(), 4u);
  EXPECT_TRUE(out.str() == expected) << "the lines differ";
}

TEST(Lines, CountOnlyTheBlocksTheStreamTook) {
  // The stream takes exactly a block, or a block and a half: the first block, and none or part
  // of the second, which fails. Lines of 12 bytes do not end at the block's edge: the one across
  // it is not counted.
  const std::vector<Path> paths = {{0}, {0, 1, 2}};
  const std::string line = "0|0|0|0,1,2\n";
  ASSERT_NE(Lines::blocksize % line.size(), 0u);
  for (const std::size_t limit : {Lines::blocksize, Lines::blocksize * 3 / 2}) {
    Limited limited(limit);
    std::ostream out(&limited);
    Lines lines(paths, out);
    std::uint64_t put = 0;
    while (put < limit && lines.put(lines.head({0, 0}), 0, one(1))) ++put;
    EXPECT_LT(put, limit) << limit;
    EXPECT_FALSE(lines.hand()) << limit;
    EXPECT_FALSE(out) << limit;
    const std::uint64_t count = lines.count();
    EXPECT_EQ(count, Lines::blocksize / line.size()) << limit;
    EXPECT_EQ(limited.taken().substr(0, count * line.size()), [&] {
      std::string whole;
      for (std::uint64_t i = 0; i < count; ++i) whole += line;
      return whole;
    }()) << limit;
    EXPECT_FALSE(lines.put(lines.head({0, 0}), 0, one(1))) << limit;
    EXPECT_EQ(lines.count(), count) << limit;
  }

  // A stream that failed before any line: handing it nothing fails too.
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(Lines(paths, failed).hand());
}

}  // namespace
}  // namespace gen
