#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

class TextSink;

/// The columns of a listed line's text.
inline constexpr std::size_t listed_text_columns = 60;
/// What expand_tabs may write: the 60 columns, and past them the tail of a copy made eight
/// characters at a time or of a tab's blanks.
inline constexpr std::size_t expand_tabs_room = listed_text_columns + 16;

/// Copies `text` with tabs expanded and line feeds dropped, cut at 60 columns.
std::string_view expand_tabs(std::string_view text, std::span<char, expand_tabs_room> buffer);

/// Writes the listing: per source line, the address, the bytes four to a row, and the text.
class ListingWriter {
 public:
  explicit ListingWriter(TextSink& sink) : sink_(sink) {}

  /// One source line: `address` is shown when `show_address` is set; `bytes` are the line's.
  void list_line(std::string_view text, bool show_address, std::int32_t address,
                 std::span<const std::uint8_t> bytes);

 private:
  TextSink& sink_;
};

}  // namespace tarvik
