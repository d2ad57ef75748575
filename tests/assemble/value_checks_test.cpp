#include "assemble/value_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/diagnostics.h"
#include "base/text_sink.h"

namespace tarvik {
namespace {

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

TEST(ValueChecks, ByteRangeAcceptsDownToMinus127AndUpTo255) {
  struct Row {
    std::int32_t value;
    bool expected;
  };
  const Row rows[] = {{0, true},    {255, true},   {256, false},     {128, true},     {-1, true},
                      {-127, true}, {-128, false}, {int_min, false}, {int_max, false}};
  for (const Row& row : rows) EXPECT_EQ(in_byte_range(row.value), row.expected) << row.value;
}

TEST(ValueChecks, WordRangeAcceptsDownToMinus32767AndUpTo65535) {
  struct Row {
    std::int32_t value;
    bool expected;
  };
  const Row rows[] = {{0, true},       {65535, true},    {65536, false},  {-32767, true},
                      {-32768, false}, {int_min, false}, {int_max, false}};
  for (const Row& row : rows) EXPECT_EQ(in_word_range(row.value), row.expected) << row.value;
}

TEST(ValueChecks, ComposeBitAddress) {
  struct Row {
    std::int32_t byte_address;
    int bit;
    std::int32_t expected;
    std::string messages;  // what the diagnostics stream must hold afterwards
  };
  const std::string beyond = "line: 1, Bit address exceeds 8-bits.\n";
  const std::string invalid = "line: 1, Invalid bit addressable RAM location.\n";
  const Row rows[] = {
      {0x20, 0, 0x00, ""},
      {0x2F, 7, 0x7F, ""},
      {0x80, 1, 0x81, ""},
      {0xF8, 7, 0xFF, ""},
      {0x90, 3, 0x93, ""},
      {0x30, 0, 0x30, invalid},
      {0x1F, 5, 0x1F, invalid},
      {0x81, 0, 0x81, invalid},
      // Beyond 8 bits: the low byte decides the kind of location, the whole value is kept.
      {0x100, 1, 0x100, beyond + invalid},
      {0x120, 1, 0x801, beyond},
      // -96 is 0xA0 in its low byte: a register address, and within the 8-bit range.
      {-96, 1, -95, ""},
  };
  for (const Row& row : rows) {
    RunState state;
    TextSink err;
    Diagnostics diag(state, err);
    EXPECT_EQ(compose_bit_address(row.byte_address, row.bit, diag), row.expected)
        << row.byte_address << "." << row.bit;
    EXPECT_EQ(err.text(), row.messages) << row.byte_address << "." << row.bit;
    // Both messages are counted errors: assembly goes on after them.
    const int lines = static_cast<int>(std::count(row.messages.begin(), row.messages.end(), '\n'));
    EXPECT_EQ(state.error_count, lines);
    EXPECT_EQ(composes_bit_address(row.byte_address), row.messages.empty()) << row.byte_address;
  }
}

// The first pass asks composes_bit_address whether the second pass's compose_bit_address would
// report anything: the two agree on every byte address around the 8-bit range.
TEST(ValueChecks, ComposesExactlyWhereNothingIsReported) {
  for (std::int32_t byte_address = -400; byte_address <= 800; ++byte_address) {
    RunState state;
    TextSink err;
    Diagnostics diag(state, err);
    compose_bit_address(byte_address, 3, diag);
    EXPECT_EQ(composes_bit_address(byte_address), state.error_count == 0) << byte_address;
  }
}

}  // namespace
}  // namespace tarvik
