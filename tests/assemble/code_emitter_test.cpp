#include "assemble/code_emitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_sink.h"
#include "output/hex_writer.h"
#include "output/object_writer.h"

namespace tarvik {
namespace {

// Records what the emitter announces, in order: "@ADDR" for an address, the value for a byte.
class RecordingWriter : public ObjectWriter {
 public:
  void open(TextSink&, std::string_view, const std::optional<std::string>&) override {}
  void set_address(std::int32_t address) override {
    events.push_back("@" + std::to_string(address));
  }
  // Records the value unmasked, so a test can tell what the emitter passed on from what it kept
  // for the line.
  void put_byte(std::int32_t value) override { events.push_back(std::to_string(value)); }
  void close() override {}

  std::vector<std::string> events;
};

// The order of the members matters: `diag` is built from `state` and `err`, and `emitter` from
// `state`, `diag` and `writer`, so each must come after what it uses. GoogleTest builds a new
// fixture for each test, so no marks or events carry over.
struct EmitterFixture : ::testing::Test {
  RunState state;
  TextSink err;
  Diagnostics diag{state, err};
  RecordingWriter writer;
  CodeEmitter emitter{state, diag, writer};

  std::vector<std::uint8_t> line() const {
    return {emitter.line_bytes().begin(), emitter.line_bytes().end()};
  }
};

TEST_F(EmitterFixture, BytesGoToTheWriterAndTheLineBuffer) {
  state.current_pass = Pass::emit;
  emitter.put_code_byte(0x1A5);
  emitter.put_code_word(-1);
  // A word goes out high byte first and loses the bits above 16: 12345 becomes 23 and 45, which
  // the writer records as 35 and 69.
  emitter.put_code_word(0x12345);
  emitter.put_code_string("A\x80\xFF");
  // The writer keeps the low 8 bits itself; the listing buffer holds them already.
  EXPECT_EQ(writer.events,
            (std::vector<std::string>{"421", "255", "255", "35", "69", "65", "128", "255"}));
  EXPECT_EQ(line(), (std::vector<std::uint8_t>{0xA5, 0xFF, 0xFF, 0x23, 0x45, 0x41, 0x80, 0xFF}));
  emitter.clear_line_bytes();
  EXPECT_TRUE(emitter.line_bytes().empty());
}

TEST_F(EmitterFixture, LineBufferKeepsTheFirst1024BytesButTheWriterGetsAll) {
  state.current_pass = Pass::emit;
  for (int i = 0; i < 1100; ++i) emitter.put_code_byte(i);
  EXPECT_EQ(writer.events.size(), 1100u);
  ASSERT_EQ(emitter.line_bytes().size(), 1024u);
  // Byte 1023 is 255, which shows that the later bytes were dropped; had the last 1024 been kept,
  // this would be 1099 & FF = 75.
  EXPECT_EQ(emitter.line_bytes()[1023], 1023 & 0xFF);
}

// A run of bytes at once (a string of .db) leaves the listing, the object and the writer's
// stored bytes as one byte at a time does: over the 1024 the listing keeps and over the room
// the writer stores before it lays bytes out.
TEST(CodeEmitterRuns, ARunOfBytesIsLikeOneByteAtATime) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{255}, std::size_t{256},
                                   std::size_t{257}, std::size_t{1024}, std::size_t{1100}}) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 7 + 0x80);
    const auto emitted = [&text](bool whole) {
      RunState state;
      state.current_pass = Pass::emit;
      TextSink err;
      Diagnostics diag{state, err};
      TextSink object;
      HexWriter writer;
      writer.open(object, "hex", std::nullopt);
      CodeEmitter emitter{state, diag, writer};
      emitter.set_object_address(0x2000);
      emitter.put_code_byte(0x11);
      if (whole) {
        emitter.put_code_string(text);
      } else {
        for (const char c : text) emitter.put_code_byte(static_cast<unsigned char>(c));
      }
      std::string listed(emitter.line_bytes().begin(), emitter.line_bytes().end());
      const bool cut = emitter.line_bytes_cut();
      writer.close();
      return std::tuple(listed, cut, object.text());
    };
    const auto [listed, cut, object] = emitted(true);
    EXPECT_EQ(emitted(true), emitted(false)) << length;
    EXPECT_EQ(listed.size(), std::min<std::size_t>(length + 1, 1024)) << length;
    EXPECT_EQ(cut, length + 1 > 1024) << length;
    // Sixteen bytes to a record of 44 characters, and the end record.
    EXPECT_EQ(object.size(),
              (length + 1) / 16 * 44 + ((length + 1) % 16 ? 12 + (length + 1) % 16 * 2 : 0) + 12)
        << length;
  }
}

TEST_F(EmitterFixture, AdvanceMovesOnlyForPositiveCounts) {
  emitter.location_counter = 0x2000;
  emitter.advance_location(0);
  emitter.advance_location(-5);
  EXPECT_EQ(emitter.location_counter, 0x2000);
  emitter.advance_location(3);
  EXPECT_EQ(emitter.location_counter, 0x2003);
  EXPECT_EQ(err.text(), "");
}

TEST_F(EmitterFixture, CounterMayEndAt0xFFFFButNotBeyondInEitherPass) {
  for (const int pass : {0, 1}) {
    state.current_pass = pass == 0 ? Pass::define : Pass::emit;
    // The first pass goes from FFFE by 1 and the second from FFFA by 5, so both land exactly on
    // the last permitted value.
    emitter.location_counter = 0xFFFE - 4 * pass;
    emitter.advance_location(1 + 4 * pass);
    EXPECT_EQ(emitter.location_counter, 0xFFFF);
    EXPECT_THROW(emitter.advance_location(1), FatalError);
  }
  EXPECT_EQ(err.text(),
            "line: 1, Location counter has exceeded 16-bits.\n"
            "line: 1, Location counter has exceeded 16-bits.\n");
}

TEST_F(EmitterFixture, NegativeCounterIsBeyond16BitsEvenWithoutBytes) {
  emitter.location_counter = -1;
  // A count of 0 moves nothing, yet the range of the counter is still checked.
  EXPECT_THROW(emitter.advance_location(0), FatalError);
  EXPECT_EQ(err.text(), "line: 1, Location counter has exceeded 16-bits.\n");
}

TEST_F(EmitterFixture, OverlapIsFoundOnlyInTheSecondPassAtTheFirstAddressCoveredTwice) {
  emitter.location_counter = 0x2000;
  emitter.advance_location(4);
  emitter.location_counter = 0x2000;
  emitter.advance_location(4);
  EXPECT_EQ(err.text(), "");

  state.current_pass = Pass::emit;
  // The define pass covered 2000 to 2003 twice, but left no marks that count here: this advance
  // over 2002 and 2003 succeeds.
  emitter.location_counter = 0x2002;
  emitter.advance_location(2);
  emitter.location_counter = 0x1FFE;
  emitter.advance_location(3);  // 1FFE..2000: stops short of the marked 2002
  EXPECT_EQ(emitter.location_counter, 0x2001);
  emitter.location_counter = 0x2001;
  // 2001 is still free and 2002 is marked, so the advance fails at its second address and leaves
  // the counter there.
  EXPECT_THROW(emitter.advance_location(4), FatalError);
  EXPECT_EQ(emitter.location_counter, 0x2002);
  EXPECT_EQ(err.text(), "line: 1, Location counter overlaps.\n");
}

TEST_F(EmitterFixture, OverlapIgnoresAddressesOutsideTheMap) {
  state.current_pass = Pass::emit;
  // A counter that starts below 0 marks only the addresses from 0 up.
  emitter.location_counter = -2;
  // Covers -2 to 1. The negative start raises no range error, as the counter ends at 2.
  emitter.advance_location(4);
  EXPECT_EQ(emitter.location_counter, 2);
  emitter.location_counter = 1;
  // Address 1 was marked by the advance from -2, so even a single byte here overlaps.
  EXPECT_THROW(emitter.advance_location(1), FatalError);
  EXPECT_EQ(err.text(), "line: 1, Location counter overlaps.\n");
}

// The map is tested a word of 64 addresses at a time: ranges that start, end or cross word
// boundaries must still find the first address covered twice, and nothing before it.
TEST(CodeEmitterOverlap, FindsTheFirstAddressCoveredTwiceAcrossWordBoundaries) {
  struct Row {
    std::int32_t marked_at, marked_count, second_at, second_count;
    std::int32_t overlap_at;  // -1: no overlap
  };
  const Row rows[] = {
      {0x2040, 1, 0x2000, 0x40, -1},       // ends just before a marked word's first address
      {0x2040, 1, 0x2000, 0x41, 0x2040},   // reaches it
      {0x203F, 1, 0x203F, 2, 0x203F},      // the last address of a word
      {0x2000, 64, 0x2040, 64, -1},        // whole words side by side
      {0x2000, 200, 0x20C7, 5, 0x20C7},    // the last of a range over four words
      {0x2105, 1, 0x2000, 300, 0x2105},    // a later word of a long range
      {0xFFC0, 63, 0xFF00, 0xC1, 0xFFC0},  // the top word of the map
      {0x0000, 1, 0x0001, 0x3F, -1},       // the rest of the first word
      // Runs inside one word, the common line: before, onto the start, into the middle.
      {0x2010, 4, 0x200C, 4, -1},
      {0x2010, 4, 0x200D, 4, 0x2010},
      {0x2010, 4, 0x2012, 3, 0x2012},
      {0x2010, 4, 0x2014, 3, -1},
      {0xFFFE, 1, 0xFFFD, 2, 0xFFFE},  // the last address that can hold a byte
  };
  for (const Row& row : rows) {
    RunState state;
    state.current_pass = Pass::emit;
    TextSink err;
    Diagnostics diag{state, err};
    RecordingWriter writer;
    CodeEmitter emitter{state, diag, writer};
    emitter.location_counter = row.marked_at;
    emitter.advance_location(row.marked_count);
    emitter.location_counter = row.second_at;
    if (row.overlap_at < 0) {
      emitter.advance_location(row.second_count);
      EXPECT_EQ(err.text(), "") << std::hex << row.second_at;
    } else {
      EXPECT_THROW(emitter.advance_location(row.second_count), FatalError)
          << std::hex << row.second_at;
      EXPECT_EQ(emitter.location_counter, row.overlap_at) << std::hex << row.second_at;
    }
  }
}

TEST_F(EmitterFixture, AnnouncesAddressesAndBytesToTheWriterOnlyInTheSecondPass) {
  emitter.set_object_address(0x2000);
  emitter.put_code_byte(7);
  emitter.put_code_word(0x1234);
  EXPECT_TRUE(writer.events.empty());
  EXPECT_TRUE(emitter.line_bytes().empty());

  state.current_pass = Pass::emit;
  emitter.set_object_address(0x2000);
  emitter.put_code_byte(7);
  // The address is recorded in decimal: 2000 in hexadecimal is 8192. The calls made before the
  // pass changed have left no events behind.
  EXPECT_EQ(writer.events, (std::vector<std::string>{"@8192", "7"}));
  EXPECT_EQ(emitter.line_bytes().size(), 1u);
}

}  // namespace
}  // namespace tarvik
