#include "listing/listing_writer.h"

#include "output/text_sink.h"

namespace tarvik {

namespace {

constexpr std::size_t bytes_per_row = 4;
constexpr std::string_view empty_address = "      ";
constexpr std::string_view empty_byte = "   ";

}  // namespace

std::string_view expand_tabs(std::string_view text, std::array<char, 60>& buffer) {
  const std::size_t limit = buffer.size();
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\0' || column == limit) break;
    if (c == '\n') continue;
    if (c == '\t') {
      // Blanks up to and including the next multiple of 8, so the text after a tab lands one
      // column past the stop: a tab at column 0 gives 9 blanks.
      do {
        buffer[column++] = ' ';
      } while (column < limit && column % 8 != 0);
      if (column < limit) buffer[column++] = ' ';
      continue;
    }
    buffer[column++] = c;
  }
  return {buffer.data(), column};
}

void ListingWriter::list_line(std::string_view text, bool show_address, std::int32_t address,
                              std::span<const std::uint8_t> bytes) {
  if (show_address) {
    sink_.put_hex(static_cast<std::uint32_t>(address), 4, true);
    sink_.write(": ");
  } else {
    sink_.write(empty_address);
  }

  std::size_t in_row = 0;
  for (const std::uint8_t byte : bytes) {
    sink_.put_hex(byte, 2, true);
    sink_.put(' ');
    // A full row ends at once, even after the line's last byte: the text then stands alone
    // on a continuation row.
    if (++in_row == bytes_per_row) {
      sink_.put('\n');
      sink_.write(empty_address);
      in_row = 0;
    }
  }
  for (; in_row < bytes_per_row; ++in_row) sink_.write(empty_byte);

  sink_.put(' ');
  sink_.write(expand_tabs(text, expanded_));
  sink_.put('\n');
}

}  // namespace tarvik
