#!/usr/bin/env python3
"""Writes src/scan/device_register_tables.h: the register and bit names of the derivatives whose
vendor include files programs name ($INCLUDE (REG52.INC) and the like), taken from SDCC's
device headers (Debian package sdcc, /usr/share/sdcc/include/mcs51/), which declare each as
`__sfr __at (0xNN) NAME;` or `__sbit __at (0xNN) NAME;`. The Dallas DS89C4x0 comes from the
same package's mcs51reg.h, which declares the registers of many derivatives, each in an
`#ifdef` block, and selects them by the macro MICROCONTROLLER_<DERIVATIVE>: the script follows
its #ifdef, #ifndef, #else, #endif, #define and #undef lines with that one macro defined.

Every (name, kind, address) row is written once; each derivative is a mask over the rows.

Usage: tools/device_registers.py [HEADER_DIR] > src/scan/device_register_tables.h
"""
import re
import sys

HEADERS = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/sdcc/include/mcs51"

# Derivative: the SDCC header it comes from ("mcs51reg.h:MACRO" selects a derivative of
# mcs51reg.h), and the include names that lead to it (any case).
DEVICES = [
    ("8051", "8051.h", ["REG51.INC", "8051.INC", "REG51.H", "8051.MCU"]),
    ("8052", "8052.h", ["REG52.INC", "8052.INC", "REG52.H", "8052.MCU"]),
    ("AT89x51", "at89x51.h", ["AT89X51.INC", "AT89C51.INC", "AT89S51.INC", "AT89X51.H",
                              "89C51.MCU", "89S51.MCU", "AT89C51.H", "AT89S51.H",
                              "REGX51.INC", "REGX51.H"]),
    ("AT89x52", "at89x52.h", ["AT89X52.INC", "AT89C52.INC", "AT89S52.INC", "AT89X52.H",
                              "89C52.MCU", "89S52.MCU", "AT89C52.H", "AT89S52.H",
                              "REGX52.INC", "REGX52.H"]),
    ("AT89S8253", "at89s8253.h", ["AT89S8253.INC", "89S8253.MCU", "AT89S8253.H"]),
    ("AT89S8252", "at89S8252.h", ["AT89S8252.INC", "89S8252.MCU", "AT89S8252.H"]),
    ("AT89x051", "at89x051.h", ["AT89X051.INC", "AT89C2051.INC", "AT89C4051.INC",
                                "89C2051.MCU", "89C4051.MCU", "AT89X051.H"]),
    ("AT89C55", "at89c55.h", ["AT89C55.INC", "89C55.MCU", "AT89C55WD.INC", "AT89X55.INC",
                              "AT89X55.H", "AT89C55.H"]),
    ("P89C51RD2", "P89c51RD2.h", ["P89C51RD2.INC", "89C51RD2.MCU", "P89C51RD2.H"]),
    ("P89V51RD2", "p89v51rd2.h", ["P89V51RD2.INC", "89V51RD2.MCU", "P89V51RD2.H"]),
    ("STC89", "stc89.h", ["STC89.INC", "STC89C51.INC", "STC89C52.INC", "STC89C51RC.INC",
                          "STC89C52RC.INC", "STC89C5XRC.INC", "STC89.H", "STC89C51RC.H",
                          "STC89C52RC.H", "STC89C5XRC.H"]),
    ("DS89C4x0", "mcs51reg.h:MICROCONTROLLER_DS89C420",
     ["DS89C4XX.INC", "DS89C420.INC", "DS89C430.INC", "DS89C440.INC", "DS89C450.INC",
      "REG420.INC", "DS89C420.H", "DS89C450.H", "89C420.MCU", "89C450.MCU"]),
]

# SDCC's STC headers declare through the macros of compiler.h: SFR(NAME, 0xNN) and
# SBIT(NAME, 0xNN, bit).
SFR_MACRO = re.compile(r"\bSFR\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*,\s*(0x[0-9A-Fa-f]+)\s*\)")
SBIT_MACRO = re.compile(
    r"\bSBIT\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*,\s*(0x[0-9A-Fa-f]+)\s*,\s*([0-7])\s*\)")
DECL = re.compile(r"__(sfr|sbit)\s+__at\s*\(?\s*(0x[0-9A-Fa-f]+)\s*\)?\s+([A-Za-z_][A-Za-z0-9_]*)\s*;")
INCLUDE = re.compile(r'#include\s*[<"]([^>"]+)[>"]')


DIRECTIVE = re.compile(r"\s*#\s*(ifdef|ifndef|else|endif|define|undef)\b\s*([A-Za-z0-9_]*)")


def selected_declarations(header, macro):
    """The declarations of `header` that its #ifdef blocks keep with `macro` defined."""
    defined = {macro}
    active = []  # one entry per open block: whether its lines are read
    found = []
    with open(f"{HEADERS}/{header}", encoding="latin-1") as text:
        # Its block comments hold example #define lines; they keep their line feeds.
        source = re.sub(r"/\*.*?\*/", lambda c: "\n" * c.group(0).count("\n"), text.read(),
                        flags=re.S)
        for line in source.split("\n"):
            directive = DIRECTIVE.match(line)
            reading = all(active)
            if directive:
                word, name = directive.groups()
                if word in ("ifdef", "ifndef"):
                    active.append(reading and ((name in defined) == (word == "ifdef")))
                elif word == "else":
                    outer = all(active[:-1])
                    active[-1] = outer and not active[-1]
                elif word == "endif":
                    active.pop()
                elif reading and word == "define":
                    defined.add(name)
                elif reading and word == "undef":
                    defined.discard(name)
                continue
            if reading:
                for kind, address, name in DECL.findall(line):
                    found.append((name, kind == "sbit", int(address, 16)))
    return found


def declarations(header, seen=None):
    if ":" in header:
        return selected_declarations(*header.split(":"))
    seen = set() if seen is None else seen
    if header in seen:
        return []
    seen.add(header)
    found = []
    with open(f"{HEADERS}/{header}", encoding="latin-1") as text:
        for line in text:
            included = INCLUDE.search(line)
            if included and included.group(1) in ("8051.h", "8052.h"):
                found += declarations(included.group(1), seen)
                continue
            for kind, address, name in DECL.findall(line):
                found.append((name, kind == "sbit", int(address, 16)))
            for name, address in SFR_MACRO.findall(line):
                found.append((name, False, int(address, 16)))
            for name, address, bit in SBIT_MACRO.findall(line):
                found.append((name, True, int(address, 16) + int(bit)))
    return found


def main():
    devices = []
    rows = []
    for device, header, files in DEVICES:
        names = set()
        own = []
        for name, is_bit, address in declarations(header):
            if name.upper() not in names:
                names.add(name.upper())
                own.append((name, is_bit, address))
        devices.append((device, header, files, own))
        rows += own
    rows = sorted(set(rows), key=lambda r: (r[0].upper(), r[1], r[2]))
    index = {row: i for i, row in enumerate(rows)}

    out = sys.stdout
    out.write("// Written by tools/device_registers.py from SDCC's device headers (package sdcc,\n")
    out.write("// /usr/share/sdcc/include/mcs51/); edit the script, not this file.\n")
    out.write("// The tables of device_registers.cpp, which alone includes this file.\n#pragma once\n\n")
    out.write('#include <array>\n#include <cstddef>\n#include <string_view>\n\n')
    out.write('#include "scan/device_registers.h"\n\nnamespace tarvik::device_tables {\n\n')
    out.write("// Every register and bit of the derivatives below, once.\n")
    out.write(f"constexpr std::array<DeviceRegister, {len(rows)}> device_registers = {{{{\n")
    for name, is_bit, address in rows:
        out.write(f'    {{"{name}", {"true" if is_bit else "false"}, 0x{address:02X}}},\n')
    out.write("}};\n\n")
    out.write("// A derivative: the rows of device_registers it has, as a mask in hexadecimal digits,\n")
    out.write("// the first digit for rows 0 to 3 (row 0 its lowest bit).\n")
    out.write("struct Derivative {\n  std::string_view name;\n  std::string_view mask;\n};\n\n")
    out.write(f"constexpr std::array<Derivative, {len(devices)}> derivatives = {{{{\n")
    for device, header, _, own in devices:
        bits = [0] * ((len(rows) + 3) // 4)
        for row in own:
            i = index[row]
            bits[i // 4] |= 1 << (i % 4)
        mask = "".join("%x" % b for b in bits)
        out.write(f'    // {header}\n    {{"{device}",\n     "{mask}"}},\n')
    out.write("}};\n\n")
    out.write("struct DeviceFile {\n  std::string_view name;\n  std::size_t derivative;\n};\n\n")
    files = [(name, i) for i, (_, _, names, _) in enumerate(devices) for name in names]
    out.write(f"constexpr std::array<DeviceFile, {len(files)}> device_files = {{{{\n")
    for name, i in files:
        out.write(f'    {{"{name}", {i}}},\n')
    out.write("}};\n\n}  // namespace tarvik::device_tables\n")


main()
