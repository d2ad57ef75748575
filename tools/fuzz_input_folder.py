#!/usr/bin/env python3
"""Turns one input of the fuzz target into the folder and command line that the binary runs.

    python3 tools/fuzz_input_folder.py INPUT OUT_DIR

The fuzz target reads its first byte as the run's settings and the rest as the main source
and the files it includes (see fuzz/assembler_fuzz.cpp). This writes the same run for the
command line: OUT_DIR/main.asm, the included files a, b, c, ... beside it, and OUT_DIR/args
with the options, one a line, that the settings byte picks. The listing is left as it is, as
the command line writes one in every run.
"""

import sys
from pathlib import Path

# In the order of the fuzz target's choices: no -F, each format by name, an empty name, an
# unknown one; then the -A texts, None for no -A.
FORMATS = [None, "hex", "tdr", "byte", "od", "srec2", "srec3", "srec4", "", "nosuch"]
ARGUMENTS = [None, "", "0", "1", "-1", "100", "0x10", "65536", "2147483647", "-2147483648",
             "99999999999999999999", "  +42z", "-99999999999999999999"]
SEPARATOR = b"\n%file\n"
INTEL = b"%intel\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    data = Path(sys.argv[1]).read_bytes()
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    if not data:
        (out / "main.asm").write_bytes(b"")
        return
    settings, text = data[0], data[1:]
    args = ["-s"]
    fmt = FORMATS[settings % len(FORMATS)]
    if fmt is not None:
        args.append("-F" + fmt)
    argument = ARGUMENTS[(settings // (2 * len(FORMATS))) % len(ARGUMENTS)]
    if argument is not None:
        args.append("-A" + argument)
    if text.startswith(INTEL):
        text = text[len(INTEL):]
        args.append("-fsyntax=intel")
    args.append("main")

    # The main source ends before the first separator; each later file keeps the line feed
    # that ends its last line.
    end = text.find(SEPARATOR)
    (out / "main.asm").write_bytes(text if end < 0 else text[:end])
    name = "a"
    while end >= 0 and name <= "z":
        start = end + len(SEPARATOR)
        end = text.find(SEPARATOR, start)
        (out / name).write_bytes(text[start:] if end < 0 else text[start:end + 1])
        name = chr(ord(name) + 1)
    (out / "args").write_text("".join(a + "\n" for a in args))


if __name__ == "__main__":
    main()
