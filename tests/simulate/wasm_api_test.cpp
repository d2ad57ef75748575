// The page's binding run natively: texts through the inbox, the object and listing split
// where the caller says, and what comes back through pointers into the session.

#include "simulate/wasm_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/in_memory.h"

namespace {

using namespace tarvik;

// Asks the session for an inbox of exactly the text's size and copies the bytes there, where the
// next call finds them. An empty text skips the memcpy, since an empty view may hold a null
// pointer.
void send(PageSession* session, std::string_view text) {
  char* inbox = tarvik_inbox(session, static_cast<std::uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(inbox, text.data(), text.size());
}

TEST(WasmApiTest, AProgramLoadsRunsAndAnswersThroughTheInbox) {
  const AssembleResult result = assemble_in_memory(
      "        .org    0\n"
      "        mov     tmod,#20h\n"
      "        mov     th1,#0FDh\n"
      "        setb    tr1\n"
      "        mov     scon,#50h\n"
      "echo:   jnb     ri,echo\n"
      "        mov     a,sbuf\n"
      "        clr     ri\n"
      "        mov     sbuf,a\n"
      "sent:   jnb     ti,sent\n"
      "done:   sjmp    done\n",
      AssembleOptions{});
  ASSERT_EQ(result.exit_status, 0) << result.diagnostics;
  PageSession* session = tarvik_session_create(0);
  // Object and listing travel as one text; tarvik_load is given the object's size and so knows
  // where the listing begins.
  send(session, result.object + result.listing);
  EXPECT_STREQ(tarvik_load(session, static_cast<std::uint32_t>(result.object.size())), "");
  EXPECT_EQ(tarvik_line_count(session), 11u);
  EXPECT_EQ(tarvik_line_address(session, 6), 0x000B);
  EXPECT_EQ(tarvik_address_line(session, 0x000B), 6u);
  EXPECT_EQ(tarvik_line_cycles(session, 6), 2u);

  send(session, "Z");
  tarvik_serial_input(session);
  EXPECT_EQ(tarvik_serial_pending(session), 1u);
  EXPECT_EQ(tarvik_run(session, 100'000), 3) << "halted";
  EXPECT_EQ(tarvik_modes(session) & 4u, 4u);
  const std::string output(tarvik_serial_output(session), tarvik_serial_output_size(session));
  EXPECT_EQ(output, "Z");
  const std::uint8_t* snapshot = tarvik_snapshot(session);
  // The SFRs follow the first 256 bytes and start at address 0x80, so A at 0xE0 is byte 256 + 96 =
  // 352.
  EXPECT_EQ(snapshot[256 + 0xE0 - 0x80], 'Z') << "A among the SFRs";
  EXPECT_EQ(tarvik_iram_size(session), 256u);

  // A size past the inbox loads all of it as the object; a bad one leaves no program.
  send(session, ":0300000074FF\n");
  // The record announces three data bytes, but after its type come just 74 and FF, too few for the
  // data and a checksum.
  EXPECT_STREQ(tarvik_load(session, 1000), "line 1: the byte count does not fit the record");
  EXPECT_EQ(tarvik_line_count(session), 0u);
  tarvik_session_destroy(session);
}

TEST(WasmApiTest, TheSfrNamesComeFromTheSimulatorsTable) {
  ASSERT_GT(tarvik_sfr_count(), 0u);
  EXPECT_STREQ(tarvik_sfr_name(0), "P0");
  EXPECT_EQ(tarvik_sfr_address(0), 0x80u);
  // The count itself is the first index out of range; it answers an empty string, not null.
  EXPECT_STREQ(tarvik_sfr_name(tarvik_sfr_count()), "") << "past the table";
  PageSession* session = tarvik_session_create(1);
  EXPECT_EQ(tarvik_iram_size(session), 128u);
  tarvik_drive_pin(session, 3, 2, 0);
  // Pulling pin 2 low clears bit 2 of 0xFF, which gives 0xFB, while the latch stays at 0xFF.
  EXPECT_EQ(tarvik_port_pins(session, 3), 0xFBu);
  EXPECT_EQ(tarvik_port_latch(session, 3), 0xFFu);
  EXPECT_EQ(tarvik_port_drive(session, 3), 0xFBu);
  tarvik_session_destroy(session);
}

}  // namespace
