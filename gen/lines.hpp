#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "config.hpp"

namespace gen {

// The lines of configurations drawn from one catalogue, gathered in a block of memory and
// handed to a stream a block at a time. The text of each catalogue path is rendered once, as
// enc renders it, so that a line is four copies and four separators.
class Lines {
 public:
  // Renders the paths of catalogue (nodes in 0..9) for lines that go to out, which must outlive
  // this object.
  Lines(const std::vector<Path>& catalogue, std::ostream& out);

  // Adds the line, with its line feed, of the configuration whose slots hold the catalogue paths
  // at index[0..3]. A full block is handed to the stream first; returns false, adding nothing,
  // if the stream did not take it.
  bool put(const std::array<std::size_t, 4>& index) {
    if (block_.size() - used_ < longest_ && !hand()) return false;
    char* to = block_.data() + used_;
    for (std::size_t slot = 0; slot < 4; ++slot) {
      const Text& text = texts_[index[slot]];
      // Whole words of eight bytes: the padding of the texts and the room kept at the end of
      // the block take the up to seven bytes copied past the text.
      for (std::size_t i = 0; i < text.size; i += 8) std::memcpy(to + i, rendered_.data() + text.at + i, 8);
      to += text.size;
      *to++ = slot < 3 ? '|' : '\n';
    }
    used_ = static_cast<std::size_t>(to - block_.data());
    ++pending_;
    return true;
  }

  // Hands the lines not yet handed over to the stream. Returns false if that or an earlier
  // hand-over failed, leaving the stream in its failed state.
  bool hand();

  // The number of lines the stream has taken.
  std::uint64_t count() const { return count_; }

 private:
  struct Text {
    std::size_t at;    // where the text starts in rendered_, a multiple of eight
    std::size_t size;  // its length, without padding
  };

  std::ostream& out_;
  std::vector<char> rendered_;  // the texts of the paths in catalogue order, each padded with zeros to whole words
  std::vector<Text> texts_;
  std::size_t longest_ = 0;  // the most bytes one put writes into the block, padding included
  std::vector<char> block_;
  std::size_t used_ = 0;
  std::uint64_t pending_ = 0;  // lines in the block
  std::uint64_t count_ = 0;
};

}  // namespace gen
