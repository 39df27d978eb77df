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
// enc renders it, and the text of the first three slots once for all the lines that share
// them, so that a line is two copies.
class Lines {
 public:
  // Renders the paths of catalogue (nodes in 0..9) for lines that go to out, which must outlive
  // this object.
  Lines(const std::vector<Path>& catalogue, std::ostream& out);

  // Puts the catalogue paths at first[0..2] into slots 0 to 2 of the lines that follow.
  void start(const std::array<std::size_t, 3>& first);

  // Adds the line, with its line feed, of the configuration whose slots 0 to 2 hold the paths
  // of the last start and slot 3 the catalogue path at last. A full block is handed to the
  // stream first; returns false, adding nothing, if the stream did not take it.
  bool put(std::size_t last) {
    if (block_.size() - used_ < longest_ && !hand()) return false;
    char* to = block_.data() + used_;
    to = copy(to, head_.data(), headsize_);
    const Text& text = texts_[last];
    to = copy(to, rendered_.data() + text.at, text.size);
    *to++ = '\n';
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

  // Copies size bytes in whole words of eight and returns the end of the copy: up to seven bytes
  // past the end are read and written too, which the padding of the texts and the room kept at
  // the end of the block take.
  static char* copy(char* to, const char* from, std::size_t size) {
    for (std::size_t i = 0; i < size; i += 8) std::memcpy(to + i, from + i, 8);
    return to + size;
  }

  std::ostream& out_;
  std::vector<char> rendered_;  // the texts of the paths in catalogue order, each padded with zeros to whole words
  std::vector<Text> texts_;
  std::vector<char> head_;  // the text of slots 0 to 2 with their bars, padded to whole words
  std::size_t headsize_ = 0;
  std::size_t longest_ = 0;  // the most bytes one put writes into the block, padding included
  std::vector<char> block_;
  std::size_t used_ = 0;
  std::uint64_t pending_ = 0;  // lines in the block
  std::uint64_t count_ = 0;
};

}  // namespace gen
