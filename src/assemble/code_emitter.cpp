#include "assemble/code_emitter.h"

#include <algorithm>
#include <bit>

#include "base/diagnostics.h"
#include "output/object_writer.h"

namespace tarvik {

void CodeEmitter::mark_used(std::int32_t count) {
  // Only addresses 0..0xFFFF have a bit in the map; others are neither tested nor marked.
  const std::int64_t first = std::max<std::int64_t>(location_counter, 0);
  const std::int64_t last =
      std::min<std::int64_t>(std::int64_t{location_counter} + count - 1, 0xFFFF);
  for (std::int64_t from = first; from <= last;) {
    const auto word = static_cast<std::size_t>(from >> 6);
    const auto low = static_cast<unsigned>(from & 63);
    const std::int64_t to = std::min<std::int64_t>(last, static_cast<std::int64_t>(word) * 64 + 63);
    const auto width = static_cast<unsigned>(to - from + 1);
    const std::uint64_t mask = (width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1)
                               << low;
    if (const std::uint64_t covered = used_map_[word] & mask; covered != 0) {
      // The first address covered already is where the overlap is reported.
      location_counter = static_cast<std::int32_t>(static_cast<std::int64_t>(word) * 64 +
                                                   std::countr_zero(covered));
      diag_.fatal("Location counter overlaps");
    }
    used_map_[word] |= mask;
    from = to + 1;
  }
}

void CodeEmitter::location_beyond_16_bits() {
  diag_.fatal("Location counter has exceeded 16-bits");
}

void CodeEmitter::put_code_byte(std::int32_t value) {
  if (state_.current_pass != Pass::emit) return;
  if (line_bytes_count_ < line_bytes_capacity) {
    line_bytes_[line_bytes_count_++] = static_cast<std::uint8_t>(value & 0xFF);
  }
  writer_.put_byte(value);
}

void CodeEmitter::put_code_word(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  put_code_byte(static_cast<std::int32_t>((bits >> 8) & 0xFFu));
  put_code_byte(static_cast<std::int32_t>(bits & 0xFFu));
}

void CodeEmitter::put_code_string(std::string_view text) {
  for (const char c : text) put_code_byte(static_cast<unsigned char>(c));
}

void CodeEmitter::set_object_address(std::int32_t address) {
  if (state_.current_pass != Pass::emit) return;
  writer_.set_address(address);
}

}  // namespace tarvik
