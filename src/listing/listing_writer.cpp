#include "listing/listing_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text_sink.h"

namespace tarvik {

namespace {

constexpr std::size_t bytes_per_row = 4;
constexpr char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

/// A row's fixed part: the address field (six characters, or ten for an address of eight
/// digits), the four byte fields and the blank or line feed after them.
constexpr std::size_t longest_head = 8 + 2 + bytes_per_row * 3 + 1;
/// What a row may take of the sink's room: its head, the text with expand_tabs' slack, the
/// line feed.
constexpr std::size_t row_room = longest_head + expand_tabs_room + 1;

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t tops = 0x8080808080808080u;

/// The top bit of each byte of `word` below 11 (a NUL, a tab, a line feed or another control
/// character), which needs a look. The lowest bit is exact; above a byte below 11 the borrow
/// may also mark a byte of 11, a vertical tab, which is then looked at and copied as it is.
constexpr std::uint64_t needs_a_look(std::uint64_t word) {
  return (word - ones * 11) & ~word & tops;
}

/// The `count` characters at `in`, from one to two `Part`s of them, as one little-endian word
/// from two loads that overlap, zero above them; reads nothing else.
template <typename Part>
std::uint64_t load_overlapping(const char* in, std::size_t count) {
  Part low;
  Part high;
  std::memcpy(&low, in, sizeof low);
  std::memcpy(&high, in + count - sizeof high, sizeof high);
  return low | (std::uint64_t{high} << (8 * (count - sizeof high)));
}

/// The `count` characters at `in` (1 to 7) as one little-endian word, zero above them.
std::uint64_t load_short(const char* in, std::size_t count) {
  if (count >= 4) return load_overlapping<std::uint32_t>(in, count);
  if (count >= 2) return load_overlapping<std::uint16_t>(in, count);
  return static_cast<unsigned char>(in[0]);
}

/// Where the blanks of a tab at `column` end: one past the next multiple of 8.
constexpr std::size_t tab_stop(std::size_t column) {
  return (column & ~std::size_t{7}) + 9;
}

/// Writes the text as expand_tabs does, at `out` with expand_tabs_room of room; returns the
/// number of columns. Eight characters are taken at a time and stored whole; the ones that
/// need a look are found in the word by their bits, and the rest of the word is stored again
/// where the text goes on after them.
std::size_t expand_into(std::string_view text, char* out) {
  constexpr std::size_t limit = listed_text_columns;
  std::size_t column = 0;
  // Almost every text ends with its line feed, which is dropped: taken off here, it costs no
  // look.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if constexpr (std::endian::native == std::endian::little) {
    const char* const in = text.data();
    const std::size_t size = text.size();
    std::size_t next = 0;
    for (;;) {
      // Whole words with nothing to look at go as they are. `column` stays below the limit
      // before every store, so each store stays inside the room.
      std::uint64_t word = 0;
      std::size_t left = size - next;
      for (; left >= 8; left -= 8) {
        std::memcpy(&word, in + next, 8);
        if (needs_a_look(word) != 0) break;
        std::memcpy(out + column, &word, 8);
        next += 8;
        column += 8;
        if (column >= limit) return limit;
      }
      if (left == 0) return column;
      // The word with something to look at, or the last few characters with zero bytes above
      // them (taken from the text's last eight where it has eight). Those zero bytes need a
      // look too, after every character that does: a mark past `left` means the word is done.
      if (left >= 8) {
        left = 8;
      } else if (size >= 8) {
        std::memcpy(&word, in + size - 8, 8);
        word >>= 8 * (8 - left);
      } else {
        word = load_short(in + next, left);
      }
      next += left;
      std::uint64_t special = needs_a_look(word);
      for (;;) {
        std::memcpy(out + column, &word, 8);
        const auto plain = static_cast<std::size_t>(std::countr_zero(special)) / 8;
        if (plain >= left) {
          column += left;
          break;
        }
        column += plain;
        if (column >= limit) return limit;
        const auto c = static_cast<char>(word >> (8 * plain));
        // Past the character; a shift by the whole word is no shift in C++, so it is split.
        word = (word >> (8 * plain)) >> 8;
        special = (special >> (8 * plain)) >> 8;
        left -= plain + 1;
        if (c == '\t') {
          std::memcpy(out + column, blanks, sizeof blanks);
          column = tab_stop(column);
        } else if (c == '\0') {
          return column;
        } else if (c != '\n') {
          out[column++] = c;
        }
        if (column >= limit) return limit;
      }
      if (column >= limit) return limit;
    }
  }
  for (const char c : text) {
    if (column >= limit || c == '\0') break;
    if (c == '\t') {
      std::memcpy(out + column, blanks, sizeof blanks);
      column = tab_stop(column);
    } else if (c != '\n') {
      out[column++] = c;
    }
  }
  return std::min(column, limit);
}

/// Writes the address field, "%04X: ", at `out`; returns the position after it.
char* put_address(char* out, std::uint32_t address) {
  if (address <= 0xFFFFu) {
    put_hex_pair(out, static_cast<std::uint8_t>(address >> 8));
    put_hex_pair(out + 2, static_cast<std::uint8_t>(address));
    out += 4;
  } else {
    out = format_hex(out, address, 4, true);
  }
  out[0] = ':';
  out[1] = ' ';
  return out + 2;
}

/// Writes the byte fields of up to four bytes at `out`, "%02X " each and blanks for the
/// fields left empty, and one blank after them; returns the position after that blank.
char* put_byte_fields(char* out, std::span<const std::uint8_t> bytes) {
  std::memcpy(out, blanks, sizeof blanks);
  for (std::size_t i = 0; i < bytes.size(); ++i) put_hex_pair(out + 3 * i, bytes[i]);
  return out + bytes_per_row * 3 + 1;
}

}  // namespace

std::string_view expand_tabs(std::string_view text, std::span<char, expand_tabs_room> buffer) {
  return {buffer.data(), expand_into(text, buffer.data())};
}

void ListingWriter::list_line(std::string_view text, bool show_address, std::int32_t address,
                              std::span<const std::uint8_t> bytes) {
  // Each row is laid out in the sink's own room and committed whole, row by row, so the sink
  // writes out its blocks where it always did.
  char* row = sink_.reserve(row_room);
  char* end = show_address ? put_address(row, static_cast<std::uint32_t>(address))
                           : std::copy_n(blanks, 6, row);
  // A full row ends at once, even after the line's last byte: the text then stands alone on a
  // continuation row.
  for (; bytes.size() >= bytes_per_row; bytes = bytes.subspan(bytes_per_row)) {
    end = put_byte_fields(end, bytes.first(bytes_per_row));
    end[-1] = '\n';
    sink_.commit(end);
    row = sink_.reserve(row_room);
    end = std::copy_n(blanks, 6, row);
  }
  end = put_byte_fields(end, bytes);
  end += expand_into(text, end);
  *end++ = '\n';
  sink_.commit(end);
}

}  // namespace tarvik
