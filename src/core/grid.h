#pragma once
// Grid arrays with lower bound 0 on every dimension: Grid1D for GridX/GridY (0..n), Grid2D for
// ZData and its kin (0..nx by 0..ny, i outer, contiguous). Index 0 is allocated and never used.
// Allocate() discards the old contents, as a new allocation does.
//
// A grid's memory comes zeroed from the system (calloc: a big grid is fresh pages, which the
// system gives out zeroed) and is not written again to zero it: a page is first touched by the
// pass that fills it, which may run on many threads, and a page no pass fills costs nothing.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace qbem {

// Hands out zeroed memory and leaves a value-initialised element as that memory has it (all bits
// zero: 0 for the arithmetic types the grids hold).
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using GridStorage = std::vector<T, ZeroedAllocator<T>>;

template <typename T>
class Grid1D {
 public:
  void Allocate(std::size_t upper) {
    Release();
    GridStorage<T>(upper + 1).swap(data_);
  }
  void Release() { GridStorage<T>().swap(data_); }
  bool allocated() const { return !data_.empty(); }
  std::size_t upper() const { return data_.empty() ? 0 : data_.size() - 1; }
  T& operator()(std::size_t i) { return data_[i]; }
  const T& operator()(std::size_t i) const { return data_[i]; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }

 private:
  GridStorage<T> data_;

 public:
  friend bool operator==(const Grid1D&, const Grid1D&) = default;
};

template <typename T>
class Grid2D {
 public:
  // The old memory goes before the new is taken, so a grid allocated again never holds two.
  void Allocate(std::size_t upper_i, std::size_t upper_j) {
    Release();
    GridStorage<T>((upper_i + 1) * (upper_j + 1)).swap(data_);
    stride_ = upper_j + 1;
    upper_i_ = upper_i;
  }
  void Release() {
    GridStorage<T>().swap(data_);
    stride_ = upper_i_ = 0;
  }
  bool allocated() const { return !data_.empty(); }
  std::size_t upper_i() const { return upper_i_; }
  std::size_t upper_j() const { return stride_ == 0 ? 0 : stride_ - 1; }
  std::size_t stride() const { return stride_; }
  T& operator()(std::size_t i, std::size_t j) { return data_[i * stride_ + j]; }
  const T& operator()(std::size_t i, std::size_t j) const { return data_[i * stride_ + j]; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }

 private:
  GridStorage<T> data_;
  std::size_t stride_ = 0;
  std::size_t upper_i_ = 0;

 public:
  friend bool operator==(const Grid2D&, const Grid2D&) = default;
};

}  // namespace qbem
