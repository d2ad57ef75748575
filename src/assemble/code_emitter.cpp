#include "assemble/code_emitter.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "output/object_writer.h"

namespace tarvik {

void CodeEmitter::mark_used(std::int32_t count) {
  // Only addresses 0..0xFFFF have a bit in the map; others are neither tested nor marked.
  const std::int64_t first = std::max<std::int64_t>(location_counter, 0);
  const std::int64_t last =
      std::min<std::int64_t>(std::int64_t{location_counter} + count - 1, 0xFFFF);
  for (std::int64_t address = first; address <= last; ++address) {
    const auto bit = static_cast<std::size_t>(address);
    if (used_map_[bit]) {
      location_counter = static_cast<std::int32_t>(address);
      diag_.fatal("Location counter overlaps");
    }
    used_map_[bit] = true;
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
