#include "listing/listing_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text_sink.h"

namespace tarvik {

namespace {

constexpr std::size_t bytes_per_row = 4;
constexpr std::string_view empty_address = "      ";

/// The longest row: an address of up to eight digits with ": ", four byte fields, a blank,
/// the expanded text and the line feed.
constexpr std::size_t row_capacity = 8 + 2 + bytes_per_row * 3 + 1 + 60 + 1;
// The blanks before the text are written 16 at a time, from where the byte fields end.
static_assert(8 + 2 + (bytes_per_row - 1) * 3 + 16 <= row_capacity);

char* copy_text(std::string_view text, char* out) {
  return std::copy(text.begin(), text.end(), out);
}

// Copies from `in` to `out` the characters before the first one below 11 (a NUL, a tab, a
// line feed or another control character that needs a look), at most `limit` of them;
// returns how many. Eight at a time where the byte order allows: subtracting 11 from every
// byte of a word borrows into the top bit of each byte below 11 and of none before the
// first of them, and a byte whose top bit was set already is masked out, so the lowest bit
// left marks the first character that needs a look.
std::size_t copy_plain(const char* in, char* out, std::size_t limit) {
  std::size_t count = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t tops = 0x8080808080808080u;
    for (; count + 8 <= limit; count += 8) {
      std::uint64_t word;
      std::memcpy(&word, in + count, 8);
      // All eight are copied; those past the first that needs a look are written over later
      // or lie past the end of the text.
      std::memcpy(out + count, &word, 8);
      const std::uint64_t special = (word - ones * 11) & ~word & tops;
      if (special != 0) return count + static_cast<std::size_t>(std::countr_zero(special)) / 8;
    }
  }
  for (; count < limit && (static_cast<unsigned char>(in[count]) > '\n'); ++count) {
    out[count] = in[count];
  }
  return count;
}

}  // namespace

std::string_view expand_tabs(std::string_view text, std::span<char, 60> buffer) {
  const std::size_t limit = buffer.size();
  std::size_t column = 0;
  std::size_t next = 0;  // the next character of `text`
  while (column < limit && next < text.size()) {
    // Copy the run of characters above the line feed, which need no look, as far as both the
    // text and the room in the buffer go.
    const std::size_t run = std::min(limit - column, text.size() - next);
    const std::size_t length = copy_plain(text.data() + next, buffer.data() + column, run);
    column += length;
    next += length;
    if (length == run) break;

    const char c = text[next++];
    if (c == '\t') {
      // Blanks up to and including the next multiple of 8, so the text after a tab lands one
      // column past the stop: a tab at column 0 gives 9 blanks.
      const std::size_t stop = std::min(limit, (column / 8 + 1) * 8 + 1);
      if (column + 9 <= limit) {
        // A tab gives at most 9 blanks: written in one fixed-size fill where they fit.
        std::memset(buffer.data() + column, ' ', 9);
        column = stop;
      } else {
        while (column < stop) buffer[column++] = ' ';
      }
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
    end = put_hex_pair(end, byte);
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
  // The empty byte fields, then the blank before the text: at most 13 blanks, written as 16
  // in one go.
  std::memset(end, ' ', 16);
  end += (bytes_per_row - in_row) * 3 + 1;

  // The text is expanded in place, at the end of the row.
  end += expand_tabs(text, std::span<char, 60>(end, 60)).size();
  *end++ = '\n';
  sink_.write({row, static_cast<std::size_t>(end - row)});
}

}  // namespace tarvik
