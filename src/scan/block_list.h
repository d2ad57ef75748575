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
    if (free_ == block_end_) add_block();
    *free_++ = value;
    ++size_;
  }
  /// The element at `index`, which is below size().
  const T& operator[](std::size_t index) const {
    return blocks_[index >> block_bits][index & (block_size - 1)];
  }
  std::size_t size() const { return size_; }

 private:
  void add_block() {
    blocks_.push_back(std::make_unique_for_overwrite<T[]>(block_size));
    free_ = blocks_.back().get();
    block_end_ = free_ + block_size;
  }

  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
  /// The next free element of the last block, and the end of that block.
  T* free_ = nullptr;
  T* block_end_ = nullptr;
};

}  // namespace tarvik
