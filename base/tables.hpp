// Fixed-size tables indexed over the ranges the physics uses (1-based, 0..20, ...), so that a
// formula reads TABLE(i, j) as written.  Storage is contiguous; the first index varies fastest.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace velmo {

template <class T, int Lo, int Hi>
struct Table1 {
  static constexpr int size = Hi - Lo + 1;
  std::array<T, size> v{};

  T& operator()(int i) {
    assert(i >= Lo && i <= Hi);
    return v[static_cast<std::size_t>(i - Lo)];
  }
  const T& operator()(int i) const {
    assert(i >= Lo && i <= Hi);
    return v[static_cast<std::size_t>(i - Lo)];
  }
  void fill(const T& x) { v.fill(x); }
  bool operator==(const Table1&) const = default;
  T* data() { return v.data(); }
  const T* data() const { return v.data(); }
};

template <class T, int Lo1, int Hi1, int Lo2, int Hi2>
struct Table2 {
  static constexpr int n1 = Hi1 - Lo1 + 1, n2 = Hi2 - Lo2 + 1;
  std::array<T, static_cast<std::size_t>(n1) * n2> v{};

  static std::size_t at(int i, int j) {
    assert(i >= Lo1 && i <= Hi1 && j >= Lo2 && j <= Hi2);
    return static_cast<std::size_t>(i - Lo1) + static_cast<std::size_t>(n1) * (j - Lo2);
  }
  T& operator()(int i, int j) { return v[at(i, j)]; }
  const T& operator()(int i, int j) const { return v[at(i, j)]; }
  void fill(const T& x) { v.fill(x); }
  bool operator==(const Table2&) const = default;
  // The column j as a contiguous run of n1 values (first index Lo1..Hi1).
  T* column(int j) { return &v[at(Lo1, j)]; }
  const T* column(int j) const { return &v[at(Lo1, j)]; }
};

template <class T, int Lo1, int Hi1, int Lo2, int Hi2, int Lo3, int Hi3>
struct Table3 {
  static constexpr int n1 = Hi1 - Lo1 + 1, n2 = Hi2 - Lo2 + 1, n3 = Hi3 - Lo3 + 1;
  std::array<T, static_cast<std::size_t>(n1) * n2 * n3> v{};

  static std::size_t at(int i, int j, int k) {
    assert(i >= Lo1 && i <= Hi1 && j >= Lo2 && j <= Hi2 && k >= Lo3 && k <= Hi3);
    return static_cast<std::size_t>(i - Lo1) +
           static_cast<std::size_t>(n1) *
               (static_cast<std::size_t>(j - Lo2) + static_cast<std::size_t>(n2) * (k - Lo3));
  }
  T& operator()(int i, int j, int k) { return v[at(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return v[at(i, j, k)]; }
  void fill(const T& x) { v.fill(x); }
  bool operator==(const Table3&) const = default;
};

}  // namespace velmo
