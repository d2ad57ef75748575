#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvik {

/// A list that only grows at its end, kept in blocks of 16,384 elements that never move: an
/// element is never copied, and growing never holds two copies of the whole list, as a vector
/// that doubles would. A block's room is not written before its elements are, so that memory
/// is touched only as the list fills it. `T` is a small trivially copyable type.
template <typename T>
class BlockList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::size_t block_bits = 14;
  static constexpr std::size_t block_size = std::size_t{1} << block_bits;

  BlockList() = default;
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
  BlockList(BlockList&& other) noexcept { swap(other); }
  BlockList& operator=(BlockList&& other) noexcept {
    BlockList moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~BlockList() {
    for (T* block : blocks_) std::allocator<T>().deallocate(block, block_size);
  }

  void push_back(const T& value) {
    if (free_ == block_end_) add_block();
    std::construct_at(free_++, value);
    ++size_;
  }
  /// The element at `index`, which is below size().
  const T& operator[](std::size_t index) const {
    return blocks_[index >> block_bits][index & (block_size - 1)];
  }
  std::size_t size() const { return size_; }

 private:
  void add_block() {
    blocks_.reserve(blocks_.size() + 1);
    T* const block = std::allocator<T>().allocate(block_size);
    blocks_.push_back(block);
    free_ = block;
    block_end_ = block + block_size;
  }
  void swap(BlockList& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
    std::swap(free_, other.free_);
    std::swap(block_end_, other.block_end_);
  }

  std::vector<T*> blocks_;
  std::size_t size_ = 0;
  /// The next free element of the last block, and the end of that block.
  T* free_ = nullptr;
  T* block_end_ = nullptr;
};

}  // namespace tarvik
