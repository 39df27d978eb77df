#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "config.hpp"

namespace gen {

// The lines of configurations drawn from one catalogue, gathered in a block of memory and
// handed to a stream a block at a time. The text of each catalogue path is rendered once, as
// enc renders it. Where every path's text fits in seven bytes, as the 64 paths of four nodes'
// do, a line is three stores: the text of slots 0 and 1 with their bars, put together once for
// each head, in one store of 16 bytes, then one store of eight for each of slots 2 and 3: the
// path's text with the bar or the line feed after it. Each is padded with zeros that the next
// store, or the next line, overwrites. Otherwise the text of the first three slots is put
// together once for each call of put, for all its lines, and a line is two copies in whole words.
class Lines {
 public:
  // The bytes handed to the stream at a time. Lines of words go in blocks of exactly this
  // size, the line across the edge finished in the next block, so that a file takes them in
  // writes of whole pages at whole pages; lines of texts go when the block has no room for one
  // more (a block is then larger where one line is). The stream a run writes to takes a piece
  // of at least its buffer's 64 KiB straight to the file, uncopied. A run's file (3,722,112
  // bytes) is 34 blocks of 26 pages and 101,248 bytes, so its last piece is that large too: no
  // byte is copied into the buffer, whose pages are never touched. Fresh pages cost more than
  // write calls: this block against one of 32 pages, whose last piece (52,096 bytes) went
  // through the buffer, saved 19 page faults and some 2% of a run's time.
  static constexpr std::size_t blocksize = 26 * 4096;

  // Renders the paths of catalogue (nodes in 0..9) for lines that go to out, which must outlive
  // this object.
  Lines(const std::vector<Path>& catalogue, std::ostream& out);

  // The paths of slots 0 and 1 of lines, their texts with the bars after them at hand for put.
  class Head {
   private:
    friend class Lines;
    std::array<std::size_t, 2> first_ = {};  // the catalogue indexes
    // Words: the texts with their bars, at most 16 bytes, padded with zeros, and their length.
    std::array<std::uint64_t, 2> text_ = {};
    std::size_t at2_ = 0;
  };

  // The head of lines whose slots 0 and 1 hold the catalogue paths at first.
  Head head(const std::array<std::size_t, 2>& first) const;

  // Adds the lines, each with its line feed, of the configurations whose slots 0 and 1 hold
  // the paths of head, slot 2 the catalogue path at second and slot 3 the catalogue path at
  // each of lasts in turn. A full block is handed to the stream on the way; returns false if
  // the stream did not take it, adding no line from there on.
  bool put(const Head& head, std::size_t second, std::span<const std::uint32_t> lasts) {
    if (words_ && used_ + lasts.size() * wordline <= blocksize) {
      putfit(head, second, lasts);
      return true;
    }
    return words_ ? putwords(head, second, lasts) : puttexts({head.first_[0], head.first_[1], second}, lasts);
  }

  // Hands the lines not yet handed over to the stream. Returns false if that or an earlier
  // hand-over failed, leaving the stream in its failed state.
  bool hand();

  // The number of lines the stream has taken.
  std::uint64_t count() const { return count_; }

 private:
  static constexpr std::size_t wordsize = 8;
  // The most bytes a line of words writes: its last word stored after the longest head.
  static constexpr std::size_t wordline = 4 * wordsize;

  struct Text {
    std::size_t at;    // where the text starts in rendered_, a multiple of eight
    std::size_t size;  // its length, without padding
  };

  // The lines of words of a call, handing each full block over on the way.
  bool putwords(const Head& head, std::size_t second, std::span<const std::uint32_t> lasts);
  // Lines of words that all begin before the block's edge, as those of most calls do: put
  // inline, where the caller's loops keep their state in registers, with no hand-over to check.
  void putfit(const Head& head, std::size_t second, std::span<const std::uint32_t> lasts) {
    // Held in locals, where the stores into the block cannot change them.
    const std::array<std::uint64_t, 2> text = head.text_;
    std::uint64_t bar2;
    std::memcpy(&bar2, bars_[second].data(), wordsize);
    const std::size_t at2 = head.at2_;
    const std::size_t at3 = at2 + sizes_[second];
    const std::array<char, wordsize>* const feeds = feeds_.data();
    const std::uint8_t* const sizes = sizes_.data();
    char* const block = block_.get();
    char* to = block + used_;
    for (const std::uint32_t last : lasts) {
      std::memcpy(to, text.data(), sizeof text);
      std::memcpy(to + at2, &bar2, wordsize);
      std::memcpy(to + at3, feeds[last].data(), wordsize);
      to += at3 + sizes[last];
    }
    used_ = static_cast<std::size_t>(to - block);
    pending_ += lasts.size();
  }
  // Hands the first blocksize bytes of a block of lines of words that holds at least as many,
  // and moves the rest, part of one line, to its start.
  bool handblock();
  bool puttexts(const std::array<std::size_t, 3>& first, std::span<const std::uint32_t> lasts);

  // Copies size bytes in whole words of eight and returns the end of the copy: up to seven bytes
  // past the end are read and written too, which the padding of the texts and the room kept at
  // the end of the block take.
  static char* copy(char* to, const char* from, std::size_t size) {
    for (std::size_t i = 0; i < size; i += wordsize) std::memcpy(to + i, from + i, wordsize);
    return to + size;
  }

  std::ostream& out_;
  // Whether every text fits in seven bytes; if so, the paths' texts in catalogue order, with
  // the bar after each and with the line feed, padded with zeros to a word, and their sizes
  // with the bar or the line feed.
  bool words_ = false;
  std::vector<std::array<char, wordsize>> bars_;
  std::vector<std::array<char, wordsize>> feeds_;
  std::vector<std::uint8_t> sizes_;
  std::vector<char> rendered_;  // the texts of the paths in catalogue order, each padded with zeros to whole words
  std::vector<Text> texts_;
  std::vector<char> head_;  // the text of slots 0 to 2 with their bars, padded to whole words
  std::size_t longest_ = 0;  // the most bytes one line writes into the block, padding included
  std::unique_ptr<char[]> block_;  // not cleared: only bytes stored into it are handed over
  std::size_t room_ = 0;  // the bytes the block has
  std::size_t used_ = 0;
  std::uint64_t pending_ = 0;  // lines in the block
  std::uint64_t count_ = 0;
};

}  // namespace gen
