#pragma once
// Grid arrays with lower bound 0 on every dimension: Grid1D for GridX/GridY (0..n), Grid2D for
// ZData and its kin (0..nx by 0..ny, i outer, contiguous). Index 0 is allocated and never used.
// Allocate() discards the old contents, as a new allocation does.

#include <cstddef>
#include <vector>

namespace qbem {

template <typename T>
class Grid1D {
 public:
  void Allocate(std::size_t upper) { data_.assign(upper + 1, T{}); }
  void Release() { std::vector<T>().swap(data_); }
  bool allocated() const { return !data_.empty(); }
  std::size_t upper() const { return data_.empty() ? 0 : data_.size() - 1; }
  T& operator()(std::size_t i) { return data_[i]; }
  const T& operator()(std::size_t i) const { return data_[i]; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }

 private:
  std::vector<T> data_;

 public:
  friend bool operator==(const Grid1D&, const Grid1D&) = default;
};

template <typename T>
class Grid2D {
 public:
  void Allocate(std::size_t upper_i, std::size_t upper_j) {
    stride_ = upper_j + 1;
    upper_i_ = upper_i;
    data_.assign((upper_i + 1) * stride_, T{});
  }
  void Release() {
    std::vector<T>().swap(data_);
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
  std::vector<T> data_;
  std::size_t stride_ = 0;
  std::size_t upper_i_ = 0;

 public:
  friend bool operator==(const Grid2D&, const Grid2D&) = default;
};

}  // namespace qbem
