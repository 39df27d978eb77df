#include "rank.hpp"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace check {

Matrix::Matrix(std::initializer_list<Row> rows) {
  for (const Row& row : rows) push(row);
}

Matrix::Matrix(const Matrix& other) : size_(other.size_) {
  std::memcpy(static_cast<void*>(rows_), other.rows_, size_ * sizeof(Row));
}

Matrix& Matrix::operator=(const Matrix& other) {
  size_ = other.size_;
  std::memmove(static_cast<void*>(rows_), other.rows_, size_ * sizeof(Row));
  return *this;
}

void Matrix::full() { throw std::length_error("matrix is full"); }

bool operator==(const Matrix& a, const Matrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

u64 magnitude(i64 x) { return x < 0 ? u64{0} - static_cast<u64>(x) : static_cast<u64>(x); }

// Division is slow; most reductions divide by 1.
i64 divide(i64 x, u64 g) { return g == 1 ? x : x / static_cast<i64>(g); }

Rat normalised(i64 n, i64 d) {
  Rat r;
  r.num = n;
  r.den = d;
  return r;
}

// x - f * p for normalised operands with positive denominators: the value of x - (f * p),
// obtained with fewer and smaller gcds by reducing across the operands first (Knuth, TAOCP
// 4.5.1). Falls back on the operators, which widen to 128 bits, when a product leaves 64 bits.
[[gnu::noinline]] Rat minusproduct(Rat x, Rat f, Rat p) {
  i64 yn, yd;
  bool over;
  if (f.den == 1 && p.den == 1) {
    over = __builtin_mul_overflow(f.num, p.num, &yn);
    yd = 1;
  } else {
    const u64 g1 = p.den == 1 ? 1 : gcd(magnitude(f.num), static_cast<u64>(p.den));
    const u64 g2 = f.den == 1 ? 1 : gcd(magnitude(p.num), static_cast<u64>(f.den));
    over = __builtin_mul_overflow(divide(f.num, g1), divide(p.num, g2), &yn) ||
           __builtin_mul_overflow(divide(f.den, g2), divide(p.den, g1), &yd);
  }
  i64 n, d, t1, t2;
  if (!over) {
    if (yd == 1 && x.den == 1) {
      if (!__builtin_sub_overflow(x.num, yn, &n)) return normalised(n, 1);
    } else if (x.den == 1) {
      // gcd(x * yd - yn, yd) = gcd(yn, yd) = 1
      if (!__builtin_mul_overflow(x.num, yd, &t1) && !__builtin_sub_overflow(t1, yn, &n)) return normalised(n, yd);
    } else if (yd == 1) {
      if (!__builtin_mul_overflow(yn, x.den, &t2) && !__builtin_sub_overflow(x.num, t2, &n)) return normalised(n, x.den);
    } else {
      const u64 g = gcd(static_cast<u64>(x.den), static_cast<u64>(yd));
      const i64 xd = divide(x.den, g);
      const i64 ydg = divide(yd, g);
      if (!__builtin_mul_overflow(x.num, ydg, &t1) && !__builtin_mul_overflow(yn, xd, &t2) &&
          !__builtin_sub_overflow(t1, t2, &n)) {
        if (n == 0) return normalised(0, 1);
        const u64 g3 = g == 1 ? 1 : gcd(magnitude(n), g);
        if (!__builtin_mul_overflow(xd, divide(yd, g3), &d)) return normalised(divide(n, g3), d);
      }
    }
  }
  return x - f * p;
}

// Gauss-Jordan elimination of m in place, with pivots allowed in columns 0 to last. Every row
// operation carries all columns from the pivot column to 4 along. Returns the number of pivots
// in columns 0 to 3 and the number in columns 0 to last.
//
// Entries are normalised first; an operator's result depends only on the normalised values of
// its operands, so this changes no result. When no entry has a zero denominator (none can
// arise later), x - f * 0 is x, so the clearing passes over the pivot row's zero entries, and
// minusproduct may replace the operators. Otherwise every entry goes through the operators.
Ranks eliminate(Matrix& m, int last, int* pivots = nullptr) {
  const int n = static_cast<int>(m.size());
  if (n <= 0) return {0, 0};
  bool finite = true;
  for (int q = 0; q < n; ++q)
    for (Rat& x : m[q])
      if (x.den != 1) {
        x = Rat(x.num, x.den);
        finite &= x.den != 0;
      }
  int r = 0;
  int coefficients = 0;
  for (int j = 0;; ++j) {
    int p = r;
    while (p < n && !nz(m[p][j])) ++p;
    if (p < n) {
      std::swap(m[p], m[r]);
      if (pivots) pivots[r] = j;
      Row& pivot = m[r];
      const Rat v = pivot[j];
      int live[5];  // the columns from j on where the pivot row is not 0/1
      int lives = 0;
      for (int k = j; k < 5; ++k) {
        if (pivot[k] == Rat(0)) continue;
        pivot[k] = pivot[k] / v;
        live[lives++] = k;
      }
      for (int q = 0; q < n; ++q) {
        if (q == r) continue;
        Row& row = m[q];
        const Rat f = row[j];
        if (!nz(f)) continue;
        if (finite) {
          for (int i = 0; i < lives; ++i) {
            Rat& x = row[live[i]];
            const Rat y = pivot[live[i]];
            // All three integers, the usual case: x - f * y in place, without a gcd.
            std::int64_t product, difference;
            if ((x.den | f.den | y.den) == 1 && !__builtin_mul_overflow(f.num, y.num, &product) &&
                !__builtin_sub_overflow(x.num, product, &difference)) {
              x.num = difference;
              continue;
            }
            x = minusproduct(x, f, y);
          }
        } else {
          for (int k = j; k < 5; ++k) row[k] = row[k] - f * pivot[k];
        }
      }
      ++r;
    }
    if (j <= 3) coefficients = r;
    if (j == last || r == n) break;
  }
  return {coefficients, r};
}

}  // namespace

int rankmat(Matrix m) { return eliminate(m, 4).augmented; }

int rank4(Matrix m) { return eliminate(m, 3).augmented; }

Ranks ranks(Matrix m) { return eliminate(m, 4); }

Reduced reduce(Matrix m) {
  Reduced reduced;
  reduced.rank = eliminate(m, 4, reduced.pivot);
  reduced.rows = m;
  return reduced;
}

bool raises(const Reduced& reduced, Row row) {
  for (int i = 0; i < reduced.rank.augmented; ++i) {
    const int j = reduced.pivot[i];
    const Rat f = row[j];
    if (!nz(f)) continue;
    for (int k = j; k < 5; ++k) row[k] = row[k] - f * reduced.rows[i][k];
  }
  for (const Rat& x : row)
    if (nz(x)) return true;
  return false;
}

}  // namespace check
