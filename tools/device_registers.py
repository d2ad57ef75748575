#!/usr/bin/env python3
"""Writes src/scan/device_registers.cpp: the register and bit names of the derivatives whose
vendor include files programs name ($INCLUDE (REG52.INC) and the like), taken from SDCC's
device headers (Debian package sdcc, /usr/share/sdcc/include/mcs51/), which declare each as
`__sfr __at (0xNN) NAME;` or `__sbit __at (0xNN) NAME;`.

Usage: tools/device_registers.py [HEADER_DIR] > src/scan/device_registers.cpp
"""
import re
import sys

HEADERS = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/sdcc/include/mcs51"

# Device: the SDCC header it comes from, and the include names that lead to it (any case).
DEVICES = [
    ("8051", "8051.h", ["REG51.INC", "8051.INC", "REG51.H", "8051.MCU", "REG51.PDF"]),
    ("8052", "8052.h", ["REG52.INC", "8052.INC", "REG52.H", "8052.MCU"]),
    ("AT89x51", "at89x51.h", ["AT89X51.INC", "AT89C51.INC", "AT89S51.INC", "AT89X51.H",
                              "89C51.MCU", "89S51.MCU", "AT89C51.H", "AT89S51.H"]),
    ("AT89x52", "at89x52.h", ["AT89X52.INC", "AT89C52.INC", "AT89S52.INC", "AT89X52.H",
                              "89C52.MCU", "89S52.MCU", "AT89C52.H", "AT89S52.H"]),
    ("AT89S8253", "at89s8253.h", ["AT89S8253.INC", "89S8253.MCU", "AT89S8253.H"]),
    ("AT89S8252", "at89S8252.h", ["AT89S8252.INC", "89S8252.MCU", "AT89S8252.H"]),
    ("AT89x051", "at89x051.h", ["AT89X051.INC", "AT89C2051.INC", "AT89C4051.INC",
                                "89C2051.MCU", "89C4051.MCU", "AT89X051.H"]),
    ("AT89C55", "at89c55.h", ["AT89C55.INC", "89C55.MCU", "AT89C55WD.INC"]),
    ("P89C51RD2", "P89c51RD2.h", ["P89C51RD2.INC", "89C51RD2.MCU", "P89C51RD2.H"]),
    ("P89V51RD2", "p89v51rd2.h", ["P89V51RD2.INC", "89V51RD2.MCU", "P89V51RD2.H"]),
]

DECL = re.compile(r"__(sfr|sbit)\s+__at\s*\(?\s*(0x[0-9A-Fa-f]+)\s*\)?\s+([A-Za-z_][A-Za-z0-9_]*)\s*;")
INCLUDE = re.compile(r'#include\s*[<"]([^>"]+)[>"]')


def declarations(header, seen=None):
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
                found.append((name, kind, int(address, 16)))
    return found


def main():
    out = sys.stdout
    out.write("// Written by tools/device_registers.py from SDCC's device headers (package sdcc,\n")
    out.write("// /usr/share/sdcc/include/mcs51/); edit the script, not this file.\n")
    out.write('#include "scan/device_registers.h"\n\n#include <array>\n\n#include "scan/name_hash.h"\n\nnamespace tarvik {\n\n')
    out.write("namespace {\n\n")
    for device, header, _ in DEVICES:
        seen = set()
        rows = []
        for name, kind, address in declarations(header):
            if name.upper() in seen:
                continue
            seen.add(name.upper())
            rows.append(f'    {{"{name}", {"true" if kind == "sbit" else "false"}, 0x{address:02X}}},')
        ident = "registers_" + device.lower()
        out.write(f"// {header}\nconstexpr std::array<DeviceRegister, {len(rows)}> {ident} = {{{{\n")
        out.write("\n".join(rows) + "\n}};\n\n")
    names = [(name, device) for device, _, files in DEVICES for name in files]
    out.write(f"struct DeviceFile {{\n  std::string_view name;\n  std::string_view device;\n"
              f"  std::span<const DeviceRegister> registers;\n}};\n\n")
    out.write(f"constexpr std::array<DeviceFile, {len(names)}> device_files = {{{{\n")
    for name, device in names:
        out.write(f'    {{"{name}", "{device}", registers_{device.lower()}}},\n')
    out.write("}};\n\n")
    out.write("""const DeviceFile* find_device_file(std::string_view file_name) {
  for (const DeviceFile& file : device_files) {
    if (same_name_nocase(file.name, file_name)) return &file;
  }
  return nullptr;
}

}  // namespace

std::optional<DeviceDefinitions> device_definitions(std::string_view file_name) {
  // The file's own name, without the directories before it.
  const std::size_t slash = file_name.find_last_of("/\\\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const DeviceFile* file = find_device_file(file_name);
  if (file == nullptr) return std::nullopt;
  return DeviceDefinitions{file->device, file->registers};
}

}  // namespace tarvik
""")


main()
