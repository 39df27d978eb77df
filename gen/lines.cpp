#include "lines.hpp"

#include <algorithm>
#include <string>

#include "enc.hpp"

namespace gen {

namespace {

// bytes rounded up to whole words of eight.
std::size_t wholewords(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

}  // namespace

Lines::Lines(const std::vector<Path>& catalogue, std::ostream& out) : out_(out) {
  std::size_t widest = 0;
  std::string text;
  for (const Path& path : catalogue) {
    text.clear();
    encpath(text, path);
    texts_.push_back({rendered_.size(), text.size()});
    rendered_.insert(rendered_.end(), text.begin(), text.end());
    rendered_.resize(wholewords(rendered_.size()), '\0');
    widest = std::max(widest, text.size());
  }
  words_ = widest < wordsize;
  if (words_) {
    for (const Text& text : texts_) {
      std::array<char, wordsize> word{};
      std::copy_n(rendered_.begin() + static_cast<std::ptrdiff_t>(text.at), text.size, word.begin());
      word[text.size] = '|';
      bars_.push_back(word);
      word[text.size] = '\n';
      feeds_.push_back(word);
      sizes_.push_back(static_cast<std::uint8_t>(text.size + 1));
    }
    longest_ = wordline;
  } else {
    head_.resize(wholewords(3 * (widest + 1)), '\0');
    // The head, slot 3's text and the line feed, and the bytes past the end that the final word
    // of slot 3's text copies.
    longest_ = head_.size() + widest + wordsize;
  }
  // Words: a block and the most that a line begun just before its edge takes; texts: a block,
  // or one line where that is longer.
  room_ = words_ ? blocksize + wordline : std::max(blocksize, longest_);
  block_ = std::make_unique_for_overwrite<char[]>(room_);
}

Lines::Head Lines::head(const std::array<std::size_t, 2>& first) const {
  Head head;
  head.first_ = first;
  if (words_) {
    // Two words at most 16 bytes apart, the second's padding of zeros where the text ends: the
    // first 16 bytes are the text padded, whatever slot 1's word writes past them.
    char text[3 * wordsize] = {};
    std::memcpy(text, bars_[first[0]].data(), wordsize);
    std::memcpy(text + sizes_[first[0]], bars_[first[1]].data(), wordsize);
    std::memcpy(head.text_.data(), text, sizeof head.text_);
    head.at2_ = std::size_t{sizes_[first[0]]} + sizes_[first[1]];
  }
  return head;
}

bool Lines::putwords(const Head& head, std::size_t second, std::span<const std::uint32_t> lasts) {
  while (!lasts.empty()) {
    if (used_ >= blocksize && !handblock()) return false;
    // Lines that begin before the edge for certain, each taking at most wordline bytes.
    const std::size_t fit = std::min(lasts.size(), (blocksize - used_ + wordline - 1) / wordline);
    putfit(head, second, lasts.first(fit));
    lasts = lasts.subspan(fit);
  }
  return true;
}

bool Lines::puttexts(const std::array<std::size_t, 3>& first, std::span<const std::uint32_t> lasts) {
  std::size_t headsize = 0;
  for (const std::size_t index : first) {
    const Text& text = texts_[index];
    std::copy_n(rendered_.begin() + static_cast<std::ptrdiff_t>(text.at), text.size,
                head_.begin() + static_cast<std::ptrdiff_t>(headsize));
    headsize += text.size;
    head_[headsize++] = '|';
  }
  for (const std::uint32_t last : lasts) {
    if (room_ - used_ < longest_ && !hand()) return false;
    char* to = block_.get() + used_;
    to = copy(to, head_.data(), headsize);
    const Text& text = texts_[last];
    to = copy(to, rendered_.data() + text.at, text.size);
    *to++ = '\n';
    used_ = static_cast<std::size_t>(to - block_.get());
    ++pending_;
  }
  return true;
}

bool Lines::handblock() {
  if (!out_.write(block_.get(), static_cast<std::streamsize>(blocksize))) return false;
  const std::size_t tail = used_ - blocksize;
  std::memcpy(block_.get(), block_.get() + blocksize, tail);
  count_ += pending_ - (tail > 0);
  pending_ = tail > 0;
  used_ = tail;
  return true;
}

bool Lines::hand() {
  if (!out_.write(block_.get(), static_cast<std::streamsize>(used_))) return false;
  count_ += pending_;
  pending_ = 0;
  used_ = 0;
  return true;
}

}  // namespace gen
