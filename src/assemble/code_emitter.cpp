#include "assemble/code_emitter.h"

#include <algorithm>
#include <bit>
#include <string>

#include "base/diagnostics.h"
#include "base/text_sink.h"
#include "output/object_writer.h"
#include "scan/source_files.h"

namespace tarvik {

namespace {

/// The part of the addresses from..last that one 64-bit word of the address map holds: the
/// word, its bits of those addresses, and the last address it holds.
struct MapSpan {
  std::size_t word;
  std::uint64_t mask;
  std::int64_t to;
};
inline MapSpan map_span(std::int64_t from, std::int64_t last) {
  const auto word = static_cast<std::size_t>(from >> 6);
  const auto low = static_cast<unsigned>(from & 63);
  const std::int64_t to = std::min<std::int64_t>(last, static_cast<std::int64_t>(word) * 64 + 63);
  const auto width = static_cast<unsigned>(to - from + 1);
  const std::uint64_t mask = (width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1)
                             << low;
  return {word, mask, to};
}

}  // namespace

void CodeEmitter::mark_used_across(std::int32_t count) {
  // Only addresses 0..0xFFFF have a bit in the map; others are neither tested nor marked.
  const std::int64_t first = std::max<std::int64_t>(location_counter, 0);
  const std::int64_t last =
      std::min<std::int64_t>(std::int64_t{location_counter} + count - 1, 0xFFFF);
  if (!fillers_) fillers_ = std::make_unique_for_overwrite<Filler[]>(address_count);
  const Filler filler{state_.line_number, state_.source_file};
  for (std::int64_t from = first; from <= last;) {
    const auto [word, mask, to] = map_span(from, last);
    if (const std::uint64_t covered = used_map_[word] & mask; covered != 0) {
      // The first address covered already is where the overlap is reported; the ones before
      // it are this line's, as a run that goes on after the report expects.
      const auto bit = static_cast<unsigned>(std::countr_zero(covered));
      const std::size_t address = word * 64 + bit;
      used_map_[word] |= mask & ((std::uint64_t{1} << bit) - 1);
      std::fill(&fillers_[static_cast<std::size_t>(from)], &fillers_[address], filler);
      overlap(static_cast<std::uint32_t>(address));
    }
    used_map_[word] |= mask;
    std::fill(&fillers_[static_cast<std::size_t>(from)],
              &fillers_[static_cast<std::size_t>(to)] + 1, filler);
    from = to + 1;
  }
}

void CodeEmitter::location_beyond_16_bits() {
  diag_.fatal("Location counter has exceeded 16-bits");
}

void CodeEmitter::overlap(std::uint32_t address) {
  location_counter = static_cast<std::int32_t>(address);
  DiagnosticDetail detail;
  if (fillers_) {
    const Filler& earlier = fillers_[address & 0xFFFFu];
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4) hex += hex_digits_upper[(address >> shift) & 0xFu];
    std::string where = "line " + std::to_string(earlier.line);
    if (files_ != nullptr && earlier.file != state_.source_file) {
      where += " of " + files_->file(earlier.file).name;
    }
    detail.message = "address " + hex + "h is filled already, by " + where;
    detail.hint = "each address holds one byte: move this .org, or the code above it";
  }
  diag_.fatal("Location counter overlaps", detail);
}

bool CodeEmitter::overlaps(std::vector<std::uint64_t>& used, std::int32_t address,
                           std::int32_t count) {
  if (count <= 0) return false;
  if (const auto [word, bits] = bits_in_one_word(static_cast<std::uint32_t>(address), count);
      bits != 0) {
    if ((used[word] & bits) != 0) return true;
    used[word] |= bits;
    return false;
  }
  // The addresses that mark_used tests and marks: those of 0..0xFFFF.
  const std::int64_t first = std::max<std::int64_t>(address, 0);
  const std::int64_t last = std::min<std::int64_t>(std::int64_t{address} + count - 1, 0xFFFF);
  for (std::int64_t from = first; from <= last;) {
    const auto [word, mask, to] = map_span(from, last);
    if ((used[word] & mask) != 0) return true;
    used[word] |= mask;
    from = to + 1;
  }
  return false;
}

void CodeEmitter::put_code_word(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  put_code_byte(static_cast<std::int32_t>((bits >> 8) & 0xFFu));
  put_code_byte(static_cast<std::int32_t>(bits & 0xFFu));
}

void CodeEmitter::put_code_string(std::string_view text) {
  // Each character's code is its byte, 128..255 included.
  put_code_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void CodeEmitter::set_object_address(std::int32_t address) {
  if (state_.current_pass != Pass::emit || output_stopped_) return;
  writer_.set_address(address);
}

}  // namespace tarvik
