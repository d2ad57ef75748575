#include "listing/listing_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "output/text_sink.h"

namespace tarvik {

namespace {

constexpr std::size_t bytes_per_row = 4;
constexpr std::string_view empty_address = "      ";

/// The longest row: an address of up to eight digits with ": ", four byte fields, a blank,
/// the expanded text and the line feed.
constexpr std::size_t row_capacity = 8 + 2 + bytes_per_row * 3 + 1 + 60 + 1;

char* copy_text(std::string_view text, char* out) {
  return std::copy(text.begin(), text.end(), out);
}

// True when one of the eight bytes of `word` is below 11: a NUL, a tab, a line feed or another
// control character that needs a look. The classic test for a byte below n: subtracting n
// from every byte borrows into the top bit of a byte that was below n, and a byte that had
// its top bit set already is masked out.
constexpr bool has_byte_below_11(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t tops = 0x8080808080808080u;
  return ((word - ones * 11) & ~word & tops) != 0;
}

}  // namespace

std::string_view expand_tabs(std::string_view text, std::array<char, 60>& buffer) {
  const std::size_t limit = buffer.size();
  std::size_t column = 0;
  std::size_t next = 0;  // the next character of `text`
  while (column < limit && next < text.size()) {
    // Copy the run of characters above the line feed, which need no look, as far as both the
    // text and the room in the buffer go.
    const std::size_t run = std::min(limit - column, text.size() - next);
    std::size_t length = 0;
    // Eight characters at a time while none of them needs a look.
    while (length + 8 <= run) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + next + length, 8);
      if (has_byte_below_11(word)) break;
      std::memcpy(buffer.data() + column + length, &word, 8);
      length += 8;
    }
    while (length < run && static_cast<unsigned char>(text[next + length]) > '\n') {
      buffer[column + length] = text[next + length];
      ++length;
    }
    column += length;
    next += length;
    if (length == run) break;

    const char c = text[next++];
    if (c == '\t') {
      // Blanks up to and including the next multiple of 8, so the text after a tab lands one
      // column past the stop: a tab at column 0 gives 9 blanks.
      const std::size_t stop = std::min(limit, (column / 8 + 1) * 8 + 1);
      while (column < stop) buffer[column++] = ' ';
    } else if (c == '\0') {
      break;
    } else if (c != '\n') {
      buffer[column++] = c;
    }
  }
  return {buffer.data(), column};
}

void ListingWriter::list_line(std::string_view text, bool show_address, std::int32_t address,
                              std::span<const std::uint8_t> bytes) {
  // Each row is laid out here and handed to the sink in one write.
  char row[row_capacity];
  char* end = row;
  if (show_address) {
    end = format_hex(end, static_cast<std::uint32_t>(address), 4, true);
    end = copy_text(": ", end);
  } else {
    end = copy_text(empty_address, end);
  }

  std::size_t in_row = 0;
  for (const std::uint8_t byte : bytes) {
    *end++ = hex_digits_upper[byte >> 4];
    *end++ = hex_digits_upper[byte & 0xFu];
    *end++ = ' ';
    // A full row ends at once, even after the line's last byte: the text then stands alone
    // on a continuation row.
    if (++in_row == bytes_per_row) {
      *end++ = '\n';
      sink_.write({row, static_cast<std::size_t>(end - row)});
      end = copy_text(empty_address, row);
      in_row = 0;
    }
  }
  // The empty byte fields, then the blank before the text.
  end = std::fill_n(end, (bytes_per_row - in_row) * 3 + 1, ' ');

  end = copy_text(expand_tabs(text, expanded_), end);
  *end++ = '\n';
  sink_.write({row, static_cast<std::size_t>(end - row)});
}

}  // namespace tarvik
