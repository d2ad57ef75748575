#include "base/text_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvik {
namespace {

// The digits written from the pair tables, checked against "%0*X" and "%0*x" over values of
// every width and both ends, and every width asked for.
TEST(FormatHex, WritesAsPrintfDoes) {
  const std::uint32_t values[] = {0,          1,          0xF,       0x10,      0xFF,
                                  0x100,      0xABC,      0xFFFF,    0x10000,   0x12345,
                                  0xFFFFF,    0x100000,   0xABCDEF,  0x1000000, 0x7FFFFFFF,
                                  0x80000000, 0xDEADBEEF, 0xFFFFFFFF};
  for (const std::uint32_t value : values) {
    for (int digits = 0; digits <= 8; ++digits) {
      for (const bool upper_case : {true, false}) {
        char expected[16];
        const int length = std::snprintf(expected, sizeof expected, upper_case ? "%0*X" : "%0*x",
                                         digits, static_cast<unsigned>(value));
        char text[8];
        char* const end = format_hex(text, value, digits, upper_case);
        EXPECT_EQ(std::string(+text, end), std::string(expected, static_cast<std::size_t>(length)))
            << std::hex << value << " with " << digits << " digits";
      }
    }
  }
}

// Text laid out in the room that reserve() gives, in pieces small and large, reads back whole
// and in order, also after text() has been read in between.
TEST(TextSink, ReserveAndCommitKeepTheTextInOrder) {
  TextSink sink;
  std::string expected;
  for (int piece = 0; piece < 2000; ++piece) {
    const std::size_t length = static_cast<std::size_t>(piece * 37 % 700);
    char* const room = sink.reserve(length);
    for (std::size_t i = 0; i < length; ++i) room[i] = static_cast<char>('a' + (piece + i) % 26);
    sink.commit(room + length);
    expected.append(room, length);
    if (piece % 3 == 0) {
      sink.put('\n');
      expected += '\n';
    }
    if (piece % 500 == 0) {
      EXPECT_EQ(sink.text(), expected);
    }
  }
  EXPECT_EQ(sink.text(), expected);
}

// A file sink writes its blocks out as it fills, and the file holds what a memory sink holds.
TEST(TextSink, AFileSinkWritesWhatAMemorySinkKeeps) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  TextSink memory;
  {
    TextSink sink(file, false);
    for (int line = 0; line < 20000; ++line) {
      const std::string text = "line " + std::to_string(line) + std::string(line % 40, '.') + "\n";
      sink.write(text);
      memory.write(text);
      sink.put_hex(static_cast<std::uint32_t>(line), 6, false);
      memory.put_hex(static_cast<std::uint32_t>(line), 6, false);
    }
    ASSERT_TRUE(sink.close());
  }
  std::string written(memory.text().size() + 1, '\0');
  std::rewind(file);
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_GT(written.size(), std::size_t{1} << 18);
  EXPECT_EQ(written, memory.text());
}

}  // namespace
}  // namespace tarvik
