#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

class TextSink;

/// Copies `text` with tabs expanded and line feeds dropped, cut at 60 columns.
std::string_view expand_tabs(std::string_view text, std::span<char, 60> buffer);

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
