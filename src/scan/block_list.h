#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tarvik {

/// A list that only grows at its end, kept in blocks of 16,384 elements that never move: an
/// element is never copied, and growing never holds two copies of the whole list, as a vector
/// that doubles would. `T` is a small trivially copyable type.
template <typename T>
class BlockList {
 public:
  static constexpr std::size_t block_bits = 14;
  static constexpr std::size_t block_size = std::size_t{1} << block_bits;

  void push_back(const T& value) {
    const std::size_t in_block = size_ & (block_size - 1);
    if (in_block == 0) blocks_.push_back(std::make_unique_for_overwrite<T[]>(block_size));
    blocks_.back()[in_block] = value;
    ++size_;
  }
  /// The element at `index`, which is below size().
  const T& operator[](std::size_t index) const {
    return blocks_[index >> block_bits][index & (block_size - 1)];
  }
  std::size_t size() const { return size_; }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace tarvik
