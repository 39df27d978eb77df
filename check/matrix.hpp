#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "rat.hpp"

namespace check {

// One equation: the coefficients of the variables x[0..3] in columns 0 to 3, the right-hand
// side in column 4.
using Row = std::array<Rat, 5>;

// An ordered list of rows, held inline so that making, copying and growing a matrix never
// allocates. It holds at most `capacity` rows, more than any system of a line with nodes 0..3
// needs (at most 15 current edges of 5 rows each, and one probe row); push throws
// std::length_error beyond that.
//
// Each row sits in a slot, a union that leaves it unmade until push constructs it there: a
// matrix is made and copied several times a line, and making all its rows would cost more than
// the elimination of the few it holds.
class Matrix {
  union Slot {
    Slot() {}
    Row row;
  };
  // Rows are made over their slots by construct_at and never destroyed, neither when a copy
  // constructs over the rows it held before nor when the matrix goes: right only while a Row
  // owns nothing to release.
  static_assert(std::is_trivially_destructible_v<Row>);

 public:
  static constexpr std::size_t capacity = 80;

  class iterator {
   public:
    explicit iterator(const Slot* at) : at_(at) {}
    const Row& operator*() const { return at_->row; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    const Slot* at_;
  };

  Matrix() = default;
  Matrix(std::initializer_list<Row> rows) {
    for (const Row& row : rows) push(row);
  }
  Matrix(const Matrix& other) { *this = other; }
  Matrix& operator=(const Matrix& other) {
    if (this != &other) {
      for (std::size_t i = 0; i < other.size_; ++i) std::construct_at(&slots_[i].row, other.slots_[i].row);
      size_ = other.size_;
    }
    return *this;
  }

  // Appends a row; throws std::length_error when the matrix is full.
  void push(const Row& row) {
    if (size_ == capacity) full();
    std::construct_at(&slots_[size_].row, row);
    ++size_;
  }
  std::size_t size() const { return size_; }
  Row& operator[](std::size_t i) { return slots_[i].row; }
  const Row& operator[](std::size_t i) const { return slots_[i].row; }
  iterator begin() const { return iterator(slots_.data()); }
  iterator end() const { return iterator(slots_.data() + size_); }

  friend bool operator==(const Matrix& a, const Matrix& b);

 private:
  [[noreturn]] static void full();

  std::size_t size_ = 0;
  std::array<Slot, capacity> slots_;
};

}  // namespace check
