#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_sink.h"
#include "output/object_writer.h"

namespace tarvik::testing {

/// One call into a writer: an address change, or a run of `count` bytes with the values
/// `first`, `first + 1`, ... (passed whole, so that the writer must keep only the low 8 bits).
struct Step {
  bool is_address;
  std::int32_t value;
  int count;
};

inline Step at(std::int32_t address) {
  return {true, address, 0};
}
inline Step run(std::int32_t first, int count) {
  return {false, first, count};
}
inline Step byte(std::int32_t value) {
  return run(value, 1);
}

/// A table row: what the case shows, the -A text, the calls and the exact text expected.
struct WriterCase {
  const char* what;
  std::optional<std::string> argument;
  std::vector<Step> steps;
  std::string expected;
};

/// Opens `writer` on a memory sink, plays `steps`, closes it and returns the text it wrote.
inline std::string play(ObjectWriter& writer, std::string_view format_name,
                        const std::optional<std::string>& argument,
                        const std::vector<Step>& steps) {
  TextSink sink;
  writer.open(sink, format_name, argument);
  for (const Step& step : steps) {
    if (step.is_address) {
      writer.set_address(step.value);
    } else {
      // A run comes as the assembler sends its bytes, through take_byte; a single byte through
      // the virtual put_byte, as a writer that wraps another passes it on.
      for (int i = 0; i < step.count; ++i) {
        if (step.count > 1) {
          writer.take_byte(step.value + i);
        } else {
          writer.put_byte(step.value + i);
        }
      }
    }
  }
  writer.close();
  return sink.text();
}

}  // namespace tarvik::testing
