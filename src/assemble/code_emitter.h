#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/run_state.h"
#include "output/object_writer.h"

namespace tarvik {

class Diagnostics;
class SourceFiles;

/// The location counter, the map of addresses already covered, and the emitters that send
/// bytes to the object writer and keep the current line's bytes for the listing. Bytes and
/// addresses reach the writer only in the second pass; in the first they are dropped, so the
/// grammar actions can emit in both.
class CodeEmitter {
 public:
  static constexpr std::size_t line_bytes_capacity = 1024;
  static constexpr std::size_t address_count = 65536;

  CodeEmitter(RunState& state, Diagnostics& diag, ObjectWriter& writer)
      : state_(state), diag_(diag), writer_(writer) {}

  /// Where each pass starts to place code, until an .org moves it.
  static constexpr std::int32_t start_address = 0x2000;

  /// Address of the first byte of the statement being assembled.
  std::int32_t location_counter = start_address;

  /// Whether the second pass marks the addresses it fills and reports the first one filled
  /// twice (it does unless told otherwise): a pass whose lines are known to lie apart, as the
  /// statement record shows of its lines, needs no map.
  void check_overlaps(bool check) { checks_overlaps_ = check; }

  /// Moves the counter by a line's byte count: marks and checks overlap in the second pass,
  /// then enforces the 16-bit limit in both passes. Inline: every line passes here.
  void advance_location(std::int32_t count) {
    if (count > 0) {
      if (state_.current_pass == Pass::emit && checks_overlaps_) mark_used(count);
      location_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(location_counter) +
                                                   static_cast<std::uint32_t>(count));
    }
    // A statement may leave the counter at 0xFFFF but not beyond; a negative counter is beyond.
    if (static_cast<std::uint32_t>(location_counter) > 0xFFFFu) location_beyond_16_bits();
  }
  /// Sends the low 8 bits of `value` to the object writer and records it for the listing.
  /// Inline: every byte of both passes comes here.
  void put_code_byte(std::int32_t value) {
    if (state_.current_pass == Pass::emit) {
      keep_line_byte(value);
      if (!output_stopped_) writer_.take_byte(value);
    } else if (keep_first_pass_bytes_) {
      keep_line_byte(value);
    }
  }
  /// put_code_byte for each of `bytes`, in order, with one copy for the listing and one for
  /// the object writer.
  void put_code_bytes(std::span<const std::uint8_t> bytes) {
    if (state_.current_pass == Pass::emit) {
      keep_line_bytes(bytes);
      if (!output_stopped_) writer_.take_bytes(bytes);
    } else if (keep_first_pass_bytes_) {
      keep_line_bytes(bytes);
    }
  }
  /// Bits 15..8, then bits 7..0.
  void put_code_word(std::int32_t value);
  void put_code_string(std::string_view text);
  /// Tells the object writer where the next byte belongs (start of pass 2, .org, .skip).
  void set_object_address(std::int32_t address);

  std::span<const std::uint8_t> line_bytes() const {
    return {line_bytes_.data(), line_bytes_count_};
  }
  void clear_line_bytes() {
    line_bytes_count_ = 0;
    line_bytes_cut_ = false;
  }
  /// Names the files of the lines that filled an address, for the report of an overlap.
  void name_files_with(const SourceFiles& files) { files_ = &files; }
  /// From now on the object writer receives nothing: the run has failed, and what it wrote
  /// stays as an aborted run would leave it.
  void stop_output() { output_stopped_ = true; }
  /// Whether a first pass keeps each line's bytes as the second would list them (for the
  /// statement record), writing none.
  void keep_first_pass_bytes(bool keep) { keep_first_pass_bytes_ = keep; }
  /// Whether the current line emitted more bytes than line_bytes() holds.
  bool line_bytes_cut() const { return line_bytes_cut_; }
  /// Whether marking `count` addresses from `address` finds one that `used` marks already;
  /// marks them in `used` (address_count / 64 words, a bit for each of 0..0xFFFF), as the
  /// second pass's map would.
  static bool overlaps(std::vector<std::uint64_t>& used, std::int32_t address, std::int32_t count);

 private:
  RunState& state_;
  Diagnostics& diag_;
  ObjectWriter& writer_;
  void keep_line_byte(std::int32_t value) {
    if (line_bytes_count_ < line_bytes_capacity) {
      line_bytes_[line_bytes_count_++] = static_cast<std::uint8_t>(value & 0xFF);
    } else {
      line_bytes_cut_ = true;
    }
  }
  void keep_line_bytes(std::span<const std::uint8_t> bytes) {
    const std::size_t kept = std::min(bytes.size(), line_bytes_capacity - line_bytes_count_);
    std::copy_n(bytes.begin(), kept, line_bytes_.begin() + line_bytes_count_);
    line_bytes_count_ += kept;
    if (kept < bytes.size()) line_bytes_cut_ = true;
  }
  /// Marks the `count` addresses (at least one) from the counter as covered; fatal at one
  /// covered already. Inline for a line's run inside one word of the map and free, which is
  /// almost every line.
  void mark_used(std::int32_t count) {
    const auto first = static_cast<std::uint32_t>(location_counter);
    if (const auto [word, bits] = bits_in_one_word(first, count); bits != 0 && fillers_) {
      if ((used_map_[word] & bits) == 0) {
        used_map_[word] |= bits;
        std::fill_n(&fillers_[first], count, Filler{state_.line_number, state_.source_file});
        return;
      }
    }
    mark_used_across(count);
  }
  /// The word of the map and its bits for the `count` addresses from `first`, where they are
  /// at least one, all in 0..0xFFFF and all in one word; bits 0 for any other run.
  struct MapBits {
    std::size_t word;
    std::uint64_t bits;
  };
  static MapBits bits_in_one_word(std::uint32_t first, std::int32_t count) {
    const std::uint32_t low = first & 63u;
    // A count of 0 or below wraps to far above 64 - low.
    const std::uint32_t last_offset = static_cast<std::uint32_t>(count) - 1u;
    if (first > 0xFFFFu || last_offset >= 64u - low) return {0, 0};
    return {first >> 6, (~std::uint64_t{0} >> (63u - last_offset)) << low};
  }
  /// mark_used for any run: over words of the map, beyond 0xFFFF, or onto a covered address.
  void mark_used_across(std::int32_t count);
  [[noreturn]] void location_beyond_16_bits();
  /// One bit for each address of 0..0xFFFF, 64 addresses to a word, so that a line's bytes
  /// are tested and marked a word at a time.
  std::array<std::uint64_t, address_count / 64> used_map_{};
  std::array<std::uint8_t, line_bytes_capacity> line_bytes_{};
  std::size_t line_bytes_count_ = 0;
  bool output_stopped_ = false;
  bool checks_overlaps_ = true;
  bool keep_first_pass_bytes_ = false;
  bool line_bytes_cut_ = false;

  /// The line and file that filled each address marked in used_map_, for the report that
  /// names the line an overlap meets; made at the first address the second pass fills.
  struct Filler {
    std::int32_t line;
    std::uint16_t file;
  };
  std::unique_ptr<Filler[]> fillers_;
  const SourceFiles* files_ = nullptr;
  [[noreturn]] void overlap(std::uint32_t address);
};

}  // namespace tarvik
