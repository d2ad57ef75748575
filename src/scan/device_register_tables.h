// Written by tools/device_registers.py from SDCC's device headers (package sdcc,
// /usr/share/sdcc/include/mcs51/); edit the script, not this file.
// The tables of device_registers.cpp, which alone includes this file.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "scan/device_registers.h"

namespace tarvik::device_tables {

// Every register and bit of the derivatives below, once.
constexpr std::array<DeviceRegister, 344> device_registers = {{
    {"A", false, 0xE0},         {"AC", true, 0xD6},         {"ACC", false, 0xE0},
    {"ACON", false, 0x9D},      {"ALE", false, 0x8E},       {"AUXR", false, 0x8E},
    {"AUXR1", false, 0xA2},     {"B", false, 0xF0},         {"BREG_F0", true, 0xF0},
    {"BREG_F1", true, 0xF1},    {"BREG_F2", true, 0xF2},    {"BREG_F3", true, 0xF3},
    {"BREG_F4", true, 0xF4},    {"BREG_F5", true, 0xF5},    {"BREG_F6", true, 0xF6},
    {"BREG_F7", true, 0xF7},    {"CCAP0H", false, 0xFA},    {"CCAP0L", false, 0xEA},
    {"CCAP1H", false, 0xFB},    {"CCAP1L", false, 0xEB},    {"CCAP2H", false, 0xFC},
    {"CCAP2L", false, 0xEC},    {"CCAP3H", false, 0xFD},    {"CCAP3L", false, 0xED},
    {"CCAP4H", false, 0xFE},    {"CCAP4L", false, 0xEE},    {"CCAPM0", false, 0xDA},
    {"CCAPM1", false, 0xDB},    {"CCAPM2", false, 0xDC},    {"CCAPM3", false, 0xDD},
    {"CCAPM4", false, 0xDE},    {"CCF0", true, 0xD8},       {"CCF1", true, 0xD9},
    {"CCF2", true, 0xDA},       {"CCF3", true, 0xDB},       {"CCF4", true, 0xDC},
    {"CCON", false, 0xD8},      {"CCON_0", true, 0xD8},     {"CCON_1", true, 0xD9},
    {"CCON_2", true, 0xDA},     {"CCON_3", true, 0xDB},     {"CCON_4", true, 0xDC},
    {"CCON_6", true, 0xDE},     {"CCON_7", true, 0xDF},     {"CF", true, 0xDF},
    {"CH", false, 0xF9},        {"CKCON", false, 0x8E},     {"CKMOD", false, 0x96},
    {"CL", false, 0xE9},        {"CLKREG", false, 0x8F},    {"CMOD", false, 0xD9},
    {"CP_RL2", true, 0xC8},     {"CR", true, 0xDE},         {"CY", true, 0xD7},
    {"C_T2", true, 0xC9},       {"DP0H", false, 0x83},      {"DP0L", false, 0x82},
    {"DP1H", false, 0x85},      {"DP1L", false, 0x84},      {"DPH", false, 0x83},
    {"DPH1", false, 0x85},      {"DPL", false, 0x82},       {"DPL1", false, 0x84},
    {"DPS", false, 0x86},       {"EA", true, 0xAF},         {"EBO", true, 0xEB},
    {"EC", true, 0xAE},         {"EECON", false, 0x96},     {"EIE", false, 0xE8},
    {"EIP0", false, 0xF8},      {"EIP1", false, 0xF1},      {"EPFI", true, 0xDD},
    {"ES", true, 0xAC},         {"ES0", true, 0xAC},        {"ES1", true, 0xAE},
    {"ET0", true, 0xA9},        {"ET1", true, 0xAB},        {"ET2", true, 0xAD},
    {"EWDI", true, 0xEC},       {"EWT", true, 0xD9},        {"EX0", true, 0xA8},
    {"EX1", true, 0xAA},        {"EX2", true, 0xE8},        {"EX3", true, 0xE9},
    {"EX4", true, 0xEA},        {"EX5", true, 0xEB},        {"EXEN2", true, 0xCB},
    {"EXF2", true, 0xCE},       {"EXIF", false, 0x91},      {"F0", true, 0xD5},
    {"F1", true, 0xD1},         {"FCF", false, 0xB1},       {"FCNTL", false, 0xD5},
    {"FE_0", true, 0x9F},       {"FE_1", true, 0xC7},       {"FL", true, 0xD1},
    {"FST", false, 0xB6},       {"IAP_ADDRH", false, 0xE3}, {"IAP_ADDRL", false, 0xE4},
    {"IAP_CMD", false, 0xE5},   {"IAP_CONTR", false, 0xE7}, {"IAP_DATA", false, 0xE2},
    {"IAP_TRIG", false, 0xE6},  {"IE", false, 0xA8},        {"IE0", true, 0x89},
    {"IE1", true, 0x8B},        {"IEN0", false, 0xA8},      {"IEN1", false, 0xE8},
    {"IE_0", true, 0xA8},       {"IE_1", true, 0xA9},       {"IE_2", true, 0xAA},
    {"IE_3", true, 0xAB},       {"IE_4", true, 0xAC},       {"IE_5", true, 0xAD},
    {"IE_6", true, 0xAE},       {"IE_7", true, 0xAF},       {"INT0", true, 0xB2},
    {"INT1", true, 0xB3},       {"INT2", true, 0x94},       {"INT3", true, 0x95},
    {"INT4", true, 0x96},       {"INT5", true, 0x97},       {"IP", false, 0xB8},
    {"IP0", false, 0xB8},       {"IP0H", false, 0xB7},      {"IP1", false, 0xB1},
    {"IP1", false, 0xF8},       {"IP1H", false, 0xF7},      {"IPH", false, 0xB7},
    {"IP_0", true, 0xB8},       {"IP_1", true, 0xB9},       {"IP_2", true, 0xBA},
    {"IP_3", true, 0xBB},       {"IP_4", true, 0xBC},       {"IP_5", true, 0xBD},
    {"IP_6", true, 0xBE},       {"IT0", true, 0x88},        {"IT1", true, 0x8A},
    {"LPS0", true, 0xBC},       {"LPS1", true, 0xBE},       {"LPT0", true, 0xB9},
    {"LPT1", true, 0xBB},       {"LPT2", true, 0xBD},       {"LPWDI", true, 0xFC},
    {"LPX0", true, 0xB8},       {"LPX1", true, 0xBA},       {"LPX2", true, 0xF8},
    {"LPX3", true, 0xF9},       {"LPX4", true, 0xFA},       {"LPX5", true, 0xFB},
    {"MD0", false, 0xE9},       {"MD1", false, 0xEA},       {"MD2", false, 0xEB},
    {"MISO", true, 0x96},       {"MOSI", true, 0x95},       {"OV", true, 0xD2},
    {"P", true, 0xD0},          {"P0", false, 0x80},        {"P0_0", true, 0x80},
    {"P0_1", true, 0x81},       {"P0_2", true, 0x82},       {"P0_3", true, 0x83},
    {"P0_4", true, 0x84},       {"P0_5", true, 0x85},       {"P0_6", true, 0x86},
    {"P0_7", true, 0x87},       {"P1", false, 0x90},        {"P1_0", true, 0x90},
    {"P1_1", true, 0x91},       {"P1_2", true, 0x92},       {"P1_3", true, 0x93},
    {"P1_4", true, 0x94},       {"P1_5", true, 0x95},       {"P1_6", true, 0x96},
    {"P1_7", true, 0x97},       {"P2", false, 0xA0},        {"P2_0", true, 0xA0},
    {"P2_1", true, 0xA1},       {"P2_2", true, 0xA2},       {"P2_3", true, 0xA3},
    {"P2_4", true, 0xA4},       {"P2_5", true, 0xA5},       {"P2_6", true, 0xA6},
    {"P2_7", true, 0xA7},       {"P3", false, 0xB0},        {"P3_0", true, 0xB0},
    {"P3_1", true, 0xB1},       {"P3_2", true, 0xB2},       {"P3_3", true, 0xB3},
    {"P3_4", true, 0xB4},       {"P3_5", true, 0xB5},       {"P3_6", true, 0xB6},
    {"P3_7", true, 0xB7},       {"P4", false, 0xE8},        {"P4_0", true, 0xC0},
    {"P4_1", true, 0xC1},       {"P4_2", true, 0xC2},       {"P4_3", true, 0xC3},
    {"PBO", true, 0xFB},        {"PCON", false, 0x87},      {"PFI", true, 0xDC},
    {"PMR", false, 0xC4},       {"POR", true, 0xDE},        {"PPC", true, 0xBE},
    {"PS", true, 0xBC},         {"PS1", true, 0xBE},        {"PSW", false, 0xD0},
    {"PSW_0", true, 0xD0},      {"PSW_2", true, 0xD2},      {"PSW_3", true, 0xD3},
    {"PSW_4", true, 0xD4},      {"PSW_5", true, 0xD5},      {"PSW_6", true, 0xD6},
    {"PSW_7", true, 0xD7},      {"PT0", true, 0xB9},        {"PT1", true, 0xBB},
    {"PT2", true, 0xBD},        {"PX0", true, 0xB8},        {"PX1", true, 0xBA},
    {"RB8", true, 0x9A},        {"RB8_0", true, 0x9A},      {"RB8_1", true, 0xC2},
    {"RCAP2H", false, 0xCB},    {"RCAP2L", false, 0xCA},    {"RCLK", true, 0xCD},
    {"RD", true, 0xB7},         {"REN", true, 0x9C},        {"REN_0", true, 0x9C},
    {"REN_1", true, 0xC4},      {"RI", true, 0x98},         {"RI_0", true, 0x98},
    {"RI_1", true, 0xC0},       {"ROMSIZE", false, 0xC2},   {"RS0", true, 0xD3},
    {"RS1", true, 0xD4},        {"RWT", true, 0xD8},        {"RXD", true, 0xB0},
    {"RXD0", true, 0xB0},       {"RXD1", true, 0x92},       {"SADDR", false, 0xA9},
    {"SADDR0", false, 0xA9},    {"SADDR1", false, 0xAA},    {"SADEN", false, 0xB9},
    {"SADEN0", false, 0xB9},    {"SADEN1", false, 0xBA},    {"SBUF", false, 0x99},
    {"SBUF0", false, 0x99},     {"SBUF1", false, 0xC1},     {"SCK", true, 0x97},
    {"SCON", false, 0x98},      {"SCON0", false, 0x98},     {"SCON1", false, 0xC0},
    {"SCON_0", true, 0x98},     {"SCON_1", true, 0x99},     {"SCON_2", true, 0x9A},
    {"SCON_3", true, 0x9B},     {"SCON_4", true, 0x9C},     {"SCON_5", true, 0x9D},
    {"SCON_6", true, 0x9E},     {"SCON_7", true, 0x9F},     {"SM0", true, 0x9F},
    {"SM0_0", true, 0x9F},      {"SM0_1", true, 0xC7},      {"SM0_FE_0", true, 0x9F},
    {"SM0_FE_1", true, 0xC7},   {"SM1", true, 0x9E},        {"SM1_0", true, 0x9E},
    {"SM1_1", true, 0xC6},      {"SM2", true, 0x9D},        {"SM2_0", true, 0x9D},
    {"SM2_1", true, 0xC5},      {"SMOD_1", true, 0xDF},     {"SP", false, 0x81},
    {"SPCFG", false, 0xAA},     {"SPCR", false, 0xD5},      {"SPCTL", false, 0xD5},
    {"SPDAT", false, 0x86},     {"SPDR", false, 0x86},      {"SPSR", false, 0xAA},
    {"SS", true, 0x94},         {"STATUS", false, 0xC5},    {"SWDT", true, 0xC0},
    {"T0", true, 0xB4},         {"T1", true, 0xB5},         {"T2", true, 0x90},
    {"T2CON", false, 0xC8},     {"T2CON_0", true, 0xC8},    {"T2CON_1", true, 0xC9},
    {"T2CON_2", true, 0xCA},    {"T2CON_3", true, 0xCB},    {"T2CON_4", true, 0xCC},
    {"T2CON_5", true, 0xCD},    {"T2CON_6", true, 0xCE},    {"T2CON_7", true, 0xCF},
    {"T2EX", true, 0x91},       {"T2MOD", false, 0xC9},     {"TA", false, 0xC7},
    {"TB8", true, 0x9B},        {"TB8_0", true, 0x9B},      {"TB8_1", true, 0xC3},
    {"TCLK", true, 0xCC},       {"TCON", false, 0x88},      {"TCON_0", true, 0x88},
    {"TCON_1", true, 0x89},     {"TCON_2", true, 0x8A},     {"TCON_3", true, 0x8B},
    {"TCON_4", true, 0x8C},     {"TCON_5", true, 0x8D},     {"TCON_6", true, 0x8E},
    {"TCON_7", true, 0x8F},     {"TF0", true, 0x8D},        {"TF1", true, 0x8F},
    {"TF2", true, 0xCF},        {"TH0", false, 0x8C},       {"TH1", false, 0x8D},
    {"TH2", false, 0xCD},       {"TI", true, 0x99},         {"TI_0", true, 0x99},
    {"TI_1", true, 0xC1},       {"TL0", false, 0x8A},       {"TL1", false, 0x8B},
    {"TL2", false, 0xCC},       {"TMOD", false, 0x89},      {"TR0", true, 0x8C},
    {"TR1", true, 0x8E},        {"TR2", true, 0xCA},        {"TXD", true, 0xB1},
    {"TXD0", true, 0xB1},       {"TXD1", true, 0x93},       {"WDCON", false, 0xD8},
    {"WDIF", true, 0xDB},       {"WDOUT", true, 0xC4},      {"WDRE", true, 0xC3},
    {"WDT", true, 0xC1},        {"WDTC", false, 0xC0},      {"WDTCON", false, 0xA7},
    {"WDTD", false, 0x85},      {"WDTRST", false, 0xA6},    {"WDTS", true, 0xC2},
    {"WDT_CONTR", false, 0xC1}, {"WMCON", false, 0x96},     {"WR", true, 0xB6},
    {"WTRF", true, 0xDA},       {"XICON", false, 0xC0},
}};

// A derivative: the rows of device_registers it has, as a mask in hexadecimal digits,
// the first digit for rows 0 to 3 (row 0 its lowest bit).
struct Derivative {
  // The derivative's label, such as 8051 or STC89, which device_definitions copies into
  // DeviceDefinitions::device. Nothing is looked up by it: an include file reaches its derivative
  // through an index in device_files, so 8051.INC finds the 8051 while the bare label 8051 is in
  // no row there. The copy is of the view and not of the characters; these belong to a string
  // literal, so they outlive the result that points at them. Changing a label alters the device
  // that is reported, but not the registers that a file defines.
  std::string_view name;
  // Holds 86 digits, 344 rows at four to a digit, with no prefix or separator. Row i is bit i % 4
  // of digit i / 4. In the mask of 8051 the first digit, 6, is binary 0110 and keeps rows 1 and 2,
  // AC and ACC, while the second, 8, keeps row 7 alone, B. Letters must be lower case, since the
  // decoder takes a character above '9' as a distance from 'a'. The decoder walks every row of
  // device_registers and does not ask for the mask's length, so a mask must have a digit for each
  // four rows.
  std::string_view mask;
};

// An entry is known by its position, as device_files refers to it by index, so a new one put
// anywhere but at the end moves later derivatives away from their files. The masks depend in the
// same way on the row order of device_registers: one inserted row shifts the meaning of the bits
// after it. A name alone does not settle a row either. IP1 is row 125 at 0xB1 and row 126 at 0xF8,
// both in the digit at index 31: DS89C4x0 has 2 there and gets the first, P89V51RD2 has d and gets
// the second.
constexpr std::array<Derivative, 12> derivatives = {{
    // 8051.h
    {"8051",
     "680000000000028210913060083003400030008fffffffff18050ce062610220012110c000220c69d50002"},
    // 8052.h
    {"8052",
     "680000000000868210933c60083003400030008fffffffff18050cfc72610220012110cef3230cf9f70002"},
    // at89x51.h
    {"AT89x51",
     "780000000000028210913028083003400030008fffffffff18050ce062610220012110c000220c69d50002"},
    // at89x52.h
    {"AT89x52",
     "780000000000868210933c28083003400030008fffffffff18050cfc72610220012110cfff230cf9f70002"},
    // at89s8253.h
    {"AT89S8253",
     "7bff00000000aef290933c2808300340103000efffffffff18050cfc7269423001215ecfff230cf9f70822"},
    // at89S8252.h
    {"AT89S8252",
     "79ff000000008ef210933c2808300340003000efffffffff18050cfc7261023001215ecfff230cf9f70003"},
    // at89x051.h
    {"AT89x051",
     "680000000000028210913060083003400030008fffffffff18050ce062610220012110c000220c69d50002"},
    // at89c55.h
    {"AT89C55",
     "780000000000868210933c28083003400030008fffffffff18050cfc72610220012110cfff230cf9f70002"},
    // P89c51RD2.h
    {"P89C51RD2",
     "4e00fff70ff2508200000000080ff040ff0000020cff00ff180cf30c0008422ff000100efb0ef3e8700000"},
    // p89v51rd2.h
    {"P89V51RD2",
     "6e00fffff103d78270933ce018f003cd0030008fffffffff1c850cfc726942200121f7eefb230cf9f78752"},
    // stc89.h
    {"STC89",
     "6e0000000000028210913060ef3003401030008ffffffffffb050ce862694220012110c200220c69d5008a"},
    // mcs51reg.h:MICROCONTROLLER_DS89C420
    {"DS89C4x0",
     "e8ff0000000c8eff1fffff7708300ff200ffff9fffffffff18770cfffff7bfe00fff10dffff30cffff7006"},
}};

// Pairs the name of one include file with the derivative it describes. Several names for one
// derivative are several rows with the same index, which saves repeating the long mask for each
// spelling: REG51.INC and 8051.MCU both hold 0 and lead to 8051. The extension counts as part of
// the name, so REG51.H needs its own row beside REG51.INC. A file name found in no row has no
// built-in definitions, and device_definitions then returns an empty optional, which differs from
// a derivative with an empty register list.
struct DeviceFile {
  // A bare file name, without directories. device_definitions cuts its argument after the last
  // slash or backslash before it compares, so inc/REG52.INC is looked up as REG52.INC, and a row
  // with a path in it could match nothing. The comparison disregards letter case, so the capitals
  // are only a convention and reg52.inc finds the same row. Otherwise the whole name must agree,
  // as there is no search by prefix or pattern; that is why STC89C51.INC and STC89C51RC.INC are
  // both listed although they share an index.
  std::string_view name;
  // A zero-based position in derivatives. The lookup uses it as it stands, so it must stay below
  // 12, the number of entries there. Counting from the top of that table, 0 is 8051, 4 is
  // AT89S8253 and 11, the last, is DS89C4x0. Being a plain number, it does not follow an entry
  // that moves: when derivatives is reordered, the numbers in device_files have to change with it,
  // or a file would get the registers of another derivative.
  std::size_t derivative;
};

// Searched from the top until a name matches, so if a name stood in two rows the first would win.
// The rows are grouped by derivative, which the search does not need. Different parts can share an
// index: REG420.INC, DS89C430.INC and 89C450.MCU hold 11 and give the rows that the mask of
// DS89C4x0 keeps. Different indices can also give equal registers: AT89X52.INC with 3 and
// AT89C55.INC with 7 lead to equal masks under two device names. The count in the type must follow
// the rows: more than 72 do not compile, and fewer leave empty names at the end.
constexpr std::array<DeviceFile, 72> device_files = {{
    {"REG51.INC", 0},       {"8051.INC", 0},        {"REG51.H", 0},       {"8051.MCU", 0},
    {"REG52.INC", 1},       {"8052.INC", 1},        {"REG52.H", 1},       {"8052.MCU", 1},
    {"AT89X51.INC", 2},     {"AT89C51.INC", 2},     {"AT89S51.INC", 2},   {"AT89X51.H", 2},
    {"89C51.MCU", 2},       {"89S51.MCU", 2},       {"AT89C51.H", 2},     {"AT89S51.H", 2},
    {"REGX51.INC", 2},      {"REGX51.H", 2},        {"AT89X52.INC", 3},   {"AT89C52.INC", 3},
    {"AT89S52.INC", 3},     {"AT89X52.H", 3},       {"89C52.MCU", 3},     {"89S52.MCU", 3},
    {"AT89C52.H", 3},       {"AT89S52.H", 3},       {"REGX52.INC", 3},    {"REGX52.H", 3},
    {"AT89S8253.INC", 4},   {"89S8253.MCU", 4},     {"AT89S8253.H", 4},   {"AT89S8252.INC", 5},
    {"89S8252.MCU", 5},     {"AT89S8252.H", 5},     {"AT89X051.INC", 6},  {"AT89C2051.INC", 6},
    {"AT89C4051.INC", 6},   {"89C2051.MCU", 6},     {"89C4051.MCU", 6},   {"AT89X051.H", 6},
    {"AT89C55.INC", 7},     {"89C55.MCU", 7},       {"AT89C55WD.INC", 7}, {"AT89X55.INC", 7},
    {"AT89X55.H", 7},       {"AT89C55.H", 7},       {"P89C51RD2.INC", 8}, {"89C51RD2.MCU", 8},
    {"P89C51RD2.H", 8},     {"P89V51RD2.INC", 9},   {"89V51RD2.MCU", 9},  {"P89V51RD2.H", 9},
    {"STC89.INC", 10},      {"STC89C51.INC", 10},   {"STC89C52.INC", 10}, {"STC89C51RC.INC", 10},
    {"STC89C52RC.INC", 10}, {"STC89C5XRC.INC", 10}, {"STC89.H", 10},      {"STC89C51RC.H", 10},
    {"STC89C52RC.H", 10},   {"STC89C5XRC.H", 10},   {"DS89C4XX.INC", 11}, {"DS89C420.INC", 11},
    {"DS89C430.INC", 11},   {"DS89C440.INC", 11},   {"DS89C450.INC", 11}, {"REG420.INC", 11},
    {"DS89C420.H", 11},     {"DS89C450.H", 11},     {"89C420.MCU", 11},   {"89C450.MCU", 11},
}};

}  // namespace tarvik::device_tables
