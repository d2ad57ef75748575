// A second oracle: each program here is written three times, in the Intel-style syntax, in the
// default syntax and in the syntax of SDCC's sdas8051 (with every generic jump, macro and
// repetition written out as the 8051 instruction it must become). tarvik assembles the first
// two, sdas8051 and sdld the third, and all three memory images (address -> byte) must be the
// same.
//
// Without sdas8051 and sdld (Debian package sdcc) on the PATH the test is skipped, unless
// TARVIK_REQUIRE_TOOLS=1 demands them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/process.h"

namespace {

namespace fs = std::filesystem;

using namespace tarvik::test;

struct Program {
  std::string_view name;
  std::string_view intel;
  std::string_view standard;
  std::string_view sdas;
};

// A timer interrupt and a serial loop: EQU, BIT and DATA names, HIGH and LOW, $, strings,
// and generic jumps and calls that must become SJMP, ACALL and LJMP.
constexpr Program serial_program{"serial",
                                 R"($MOD52
COUNT   EQU     20
LED     BIT     P1.0
BUF     DATA    30H
        ORG     0
        LJMP    MAIN
        ORG     0BH
        JMP     T0ISR
        ORG     40H
T0ISR:  CPL     LED
        RETI
MAIN:   MOV     SP,#5FH
        MOV     TMOD,#01H
        MOV     TH0,#HIGH (65536-50000)
        MOV     TL0,#LOW (65536-50000)
        SETB    ET0
        SETB    EA
        SETB    TR0
        MOV     R2,#COUNT
LOOP:   MOV     A,R2
        MOV     DPTR,#TABLE
        MOVC    A,@A+DPTR
        MOV     BUF,A
        CALL    SEND
        DJNZ    R2,LOOP
        JMP     MAIN
SEND:   JNB     TI,$
        CLR     TI
        MOV     SBUF,A
        RET
TABLE:  DB      'TARVIK', 0DH, 0AH, 0
        DW      TABLE, $
        ORG     1000H
FAR:    CALL    SEND
        JMP     MAIN
        END
)",
                                 R"(        .equ    COUNT, 20
        .flag   LED, P1.0
        .equ    BUF, 30h
        .org    0
        ljmp    MAIN
        .org    0bh
        jmp     T0ISR
        .org    40h
T0ISR:  cpl     LED
        reti
MAIN:   mov     sp,#5fh
        mov     tmod,#01h
        mov     th0,#high(65536-50000)
        mov     tl0,#low(65536-50000)
        setb    et0
        setb    ea
        setb    tr0
        mov     r2,#COUNT
LOOP:   mov     a,r2
        mov     dptr,#TABLE
        movc    a,@a+dptr
        mov     BUF,a
        call    SEND
        djnz    r2,LOOP
        jmp     MAIN
SEND:   jnb     ti,$
        clr     ti
        mov     sbuf,a
        ret
TABLE:  .db     "TARVIK", 0dh, 0ah, 0
        .dw     TABLE, $
        .org    1000h
FAR:    call    SEND
        jmp     MAIN
)",
                                 R"(        .area   CSEG (ABS,CODE)
        .org    0x0000
        ljmp    MAIN
        .org    0x000B
        sjmp    T0ISR
        .org    0x0040
T0ISR:  cpl     P1.0
        reti
MAIN:   mov     SP,#0x5F
        mov     TMOD,#0x01
        mov     TH0,#0x3C
        mov     TL0,#0xB0
        setb    ET0
        setb    EA
        setb    TR0
        mov     r2,#20
LOOP:   mov     a,r2
        mov     dptr,#TABLE
        movc    a,@a+dptr
        mov     0x30,a
        acall   SEND
        djnz    r2,LOOP
        sjmp    MAIN
SEND:   jnb     TI,SEND
        clr     TI
        mov     SBUF,a
        ret
TABLE:  .ascii  "TARVIK"
        .db     0x0D, 0x0A, 0
        .dw     TABLE, TABLE+9
        .org    0x1000
FAR:    lcall   SEND
        ljmp    MAIN
)"};

// Macros with parameters and local labels, REPT, IRP and EXITM.
constexpr Program macro_program{"macros",
                                R"(WAIT    MACRO   N
        LOCAL   AGAIN
        MOV     R7,#N
AGAIN:  DJNZ    R7,AGAIN
        ENDM
PUT     MACRO   WHERE, WHAT
        MOV     WHERE,#WHAT
        IF      WHAT
        EXITM
        ENDIF
        NOP
        ENDM
        ORG     100H
        WAIT    10
        WAIT    200
        REPT    3
        INC     A
        ENDM
        IRP     R, <R0, R1, R2>
        MOV     R,A
        ENDM
        SJMP    $
        END
)",
                                R"(        .macro  wait n
        .local  again
        mov     r7,#n
again:  djnz    r7,again
        .endm
        .macro  put where, what
        mov     where,#what
        .if     what
        .exitm
        .endif
        nop
        .endm
        .org    100h
        wait    10
        wait    200
        .rept   3
        inc     a
        .endm
        .irp    r, <r0, r1, r2>
        mov     r,a
        .endm
        sjmp    $
)",
                                R"(        .area   CSEG (ABS,CODE)
        .org    0x0100
        mov     r7,#10
L1:     djnz    r7,L1
        mov     r7,#200
L2:     djnz    r7,L2
        inc     a
        inc     a
        inc     a
        mov     r0,a
        mov     r1,a
        mov     r2,a
L3:     sjmp    L3
)"};

// What a preprocessor and the controls decide, and the names a derivative's register file
// brings: #define with parameters, $SET and $IF, #ifdef and #elif, IFDEF, IRPC, the sfr and
// sbit lines of a C header, the DS89C4x0's registers, a PAGE segment, a quote written twice
// and END with the start's name. The peer's version is the program they decide on.
constexpr Program preprocessor_program{"preprocessor",
                                       R"($NOMOD51
$INCLUDE (DS89C4XX.INC)
#define TICKS(ms) ((ms) * 4)
#define LOAD(reg, value) MOV reg,#value
$SET(FAST)
sfr LEDS = 0x90;
sbit BEEP = LEDS^7;
TABLES  SEGMENT CODE PAGE
        ORG     0
START:  MOV     TA,#0AAH
        MOV     TA,#55H
        MOV     WDCON,#0
$IF FAST
        MOV     CKCON,#TICKS(2)
$ELSE
        MOV     CKCON,#TICKS(1)
$ENDIF
#ifdef TICKS
        LOAD(R7, TICKS(3))
#elif 1
        NOP
#endif
        IFDEF   BEEP
        CLR     BEEP
        ENDIF
        IRPC    D, 123
        MOV     LEDS,#D
        ENDM
        MOV     DPTR,#TEXT
        SJMP    $
        RSEG    TABLES
TEXT:   DB      "say ""hi""", 0
        END     START
)",
                                       R"(        .org    0
start:  mov     0C7h,#0AAh
        mov     0C7h,#55h
        mov     0D8h,#0
        mov     8Eh,#8
        mov     r7,#12
        clr     97h
        mov     90h,#1
        mov     90h,#2
        mov     90h,#3
        mov     dptr,#text
        sjmp    $
        .org    100h
text:   .db     "say \"hi\"", 0
)",
                                       R"(        .area   CSEG (ABS,CODE)
        .org    0x0000
        mov     0xC7,#0xAA
        mov     0xC7,#0x55
        mov     0xD8,#0
        mov     0x8E,#8
        mov     r7,#12
        clr     0x97
        mov     0x90,#1
        mov     0x90,#2
        mov     0x90,#3
        mov     dptr,#0x0100
L1:     sjmp    L1
        .org    0x0100
        .ascii  /say "hi"/
        .db     0
)"};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

std::optional<std::map<std::uint32_t, std::uint8_t>> hex_image(const std::string& text) {
  std::map<std::uint32_t, std::uint8_t> image;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (line[0] != ':' || line.size() < 11) return std::nullopt;
    std::vector<unsigned> bytes;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
      bytes.push_back(static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
    if (bytes.size() != bytes[0] + 5u) return std::nullopt;
    if (bytes[3] != 0) continue;
    const std::uint32_t address = (bytes[1] << 8) | bytes[2];
    for (unsigned i = 0; i < bytes[0]; ++i) {
      image[address + i] = static_cast<std::uint8_t>(bytes[4 + i]);
    }
  }
  return image;
}

class SdasOracle : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    sdas_ = find_on_path("sdas8051");
    sdld_ = find_on_path("sdld");
    if (!sdas_ || !sdld_) {
      if (tools_required()) FAIL() << "sdas8051 and sdld (Debian package sdcc) are required";
      GTEST_SKIP() << "sdas8051 and sdld (Debian package sdcc) are not installed";
    }
    dir_ = fs::temp_directory_path() / ("tarvik-sdas-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }

  /// The image tarvik makes of `source`, with `syntax_option` (or none).
  std::map<std::uint32_t, std::uint8_t> tarvik_image(std::string_view source,
                                                     const std::string& stem,
                                                     std::optional<std::string> syntax_option) {
    write_file(dir_ / (stem + ".asm"), source);
    std::vector<std::string> argv{TARVIK_BINARY};
    if (syntax_option) argv.push_back(*syntax_option);
    argv.push_back(stem);
    const ProcessResult run = run_process(argv, dir_, "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto image = hex_image(read_file(dir_ / (stem + ".obj")));
    EXPECT_TRUE(image.has_value());
    return image.value_or(std::map<std::uint32_t, std::uint8_t>{});
  }

  std::optional<fs::path> sdas_;
  std::optional<fs::path> sdld_;
  fs::path dir_;
};

TEST_P(SdasOracle, BothSyntaxesGiveThePeersBytes) {
  const Program& program = GetParam();
  write_file(dir_ / "peer.asm", program.sdas);
  const ProcessResult assembled = run_process({sdas_->string(), "-o", "peer.asm"}, dir_, "");
  ASSERT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  const ProcessResult linked =
      run_process({sdld_->string(), "-i", "peer.ihx", "peer.rel"}, dir_, "");
  ASSERT_EQ(linked.status, 0) << linked.out << linked.err;
  const auto peer = hex_image(read_file(dir_ / "peer.ihx"));
  ASSERT_TRUE(peer.has_value());
  ASSERT_FALSE(peer->empty());

  EXPECT_EQ(tarvik_image(program.intel, "intel", "-fsyntax=intel"), *peer);
  EXPECT_EQ(tarvik_image(program.standard, "standard", std::nullopt), *peer);
}

INSTANTIATE_TEST_SUITE_P(Programs, SdasOracle,
                         ::testing::Values(serial_program, macro_program, preprocessor_program),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
