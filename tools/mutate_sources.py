#!/usr/bin/env python3
"""Makes single-token changes of assembly sources, for comparing two builds on near-miss input.

    python3 tools/mutate_sources.py --count N --out DIR [--seed S] SOURCE_DIR...

Each SOURCE_DIR holds a main.asm (and whatever it includes, and an `args` file if the run needs
one); a file `label` in it names it in the output. The N changes are shared out evenly between
the sources. Each lands in a fresh folder DIR/mNNNNN: a copy of its source folder with main.asm
changed in one place, and a `label` that says which source, which change and where.

A change is one of: delete a token, duplicate it, swap it with the next one, replace it by
another token of the same source, by a word, number or mark from a short list, or change a
number. Comments and line ends stay, so that the line numbers of the diagnostics still match
the source. The same seed and sources give the same changes, and a source's changes do not
depend on which other sources are given, so a difference found once can be found again.
"""

import argparse
import random
import re
import shutil
import sys
from pathlib import Path

TOKEN = re.compile(
    r"""(?P<comment>;[^\n]*)
      | (?P<string>'(?:[^'\\\n]|\\.)*'?|"(?:[^"\\\n]|\\.)*"?)
      | (?P<number>\$[0-9A-Fa-f]+|0[xX][0-9A-Fa-f]+|[0-9][0-9A-Za-z]*)
      | (?P<name>[A-Za-z_.?$][A-Za-z0-9_.?$]*)
      | (?P<mark><<|>>|<=|>=|==|!=|<>|&&|\|\||[^\sA-Za-z0-9])""",
    re.VERBOSE,
)

WORDS = """
mov movc movx add addc subb inc dec mul div da anl orl xrl clr cpl rl rlc rr rrc swap setb
jc jnc jb jnb jbc jz jnz sjmp ajmp ljmp jmp acall lcall call ret reti nop push pop xch xchd
djnz cjne a ab c dptr pc r0 r1 r2 r7 @r0 @r1 @a+dptr @dptr sp acc psw p1 p1.0 tcon
.org .equ .db .dw .byte .word .skip .flag .end .include .if .else .endif .rept .irp .local
.exitm .macro .endm .endmacro org equ db dw ds dbit end set bit data idata xdata code cseg dseg
iseg xseg bseg segment rseg using at macro endm local rept irp exitm if else endif
$mod51 $mod52 $include $nolist $list high low mod shl shr not and or xor eq ne lt le gt ge
undefined_name x loop start
""".split()

NUMBERS = """
0 1 2 7 8 9 10 00 017 08 0FFh 0FFH 100h 7Fh 80h 0FFFFh 10000h 0x7F 0x 0b101 0b $FF $ 1010b
12q 0AH FFh 65535 65536 4294967295 4294967296 99999999999999999999 1e3 0h
""".split()

MARKS = list(",#@+-*/%()[]:.=<>!~&|^'\"$\\") + ["<<", ">>", "==", "!=", "<="]


def tokens(text):
    """The non-comment tokens of TEXT as (start, end, kind)."""
    return [(m.start(), m.end(), m.lastgroup) for m in TOKEN.finditer(text)
            if m.lastgroup != "comment"]


def change_number(rng, tok):
    choices = [
        tok + "0",
        tok[:-1] if len(tok) > 1 else "0",
        tok + "h",
        "0" + tok,
        tok.rstrip("hHbBqQoO") or "0",
        str(int(tok) + 1) if tok.isdigit() else tok + "1",
        str(int(tok) - 1) if tok.isdigit() else "-" + tok,
        rng.choice(NUMBERS),
    ]
    return rng.choice(choices)


def mutate(rng, text, spans):
    """One changed text and what was done, or None when the change left the text as it was."""
    i = rng.randrange(len(spans))
    start, end, group = spans[i]
    tok = text[start:end]
    # Most changes of one token stop the first pass with a syntax error. A name or a number
    # put in place of another one of its kind mostly keeps the line well formed, so that the
    # second pass and its range and reach checks see the change too: those weigh more.
    kinds = ["delete", "duplicate", "swap", "same-source", "word", "number", "mark"]
    kinds += ["same-kind"] * 4
    if group == "number":
        kinds += ["change-number"] * 4
    kind = rng.choice(kinds)
    if kind == "delete":
        new = text[:start] + text[end:]
    elif kind == "duplicate":
        new = text[:end] + " " + tok + text[end:]
    elif kind == "swap":
        if i + 1 >= len(spans):
            return None
        s2, e2, _ = spans[i + 1]
        new = text[:start] + text[s2:e2] + text[end:s2] + tok + text[e2:]
    else:
        if kind == "same-source":
            s2, e2, _ = rng.choice(spans)
            rep = text[s2:e2]
        elif kind == "same-kind":
            s2, e2, _ = rng.choice([span for span in spans if span[2] == group])
            rep = text[s2:e2]
        elif kind == "word":
            rep = rng.choice(WORDS)
            if rng.random() < 0.5:
                rep = rep.upper()
        elif kind == "number":
            rep = rng.choice(NUMBERS)
        elif kind == "mark":
            rep = rng.choice(MARKS)
        else:
            rep = change_number(rng, tok)
        new = text[:start] + rep + text[end:]
        kind = f"{kind} {rep!r}"
    if new == text:
        return None
    line = text.count("\n", 0, start) + 1
    col = start - (text.rfind("\n", 0, start) + 1) + 1
    return new, f"{kind} of {tok!r} at {line}:{col}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, required=True, help="changes in total")
    parser.add_argument("--out", type=Path, required=True, help="folder for the changed sources")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("sources", nargs="+", type=Path)
    opts = parser.parse_args()

    sources = []
    for folder in opts.sources:
        main_asm = folder / "main.asm"
        text = main_asm.read_bytes().decode("latin-1")
        spans = tokens(text)
        if spans:
            label_file = folder / "label"
            label = label_file.read_text().strip() if label_file.exists() else str(folder)
            sources.append((folder, label, text, spans))
    if not sources:
        sys.exit("mutate_sources: no source with a token")

    opts.out.mkdir(parents=True, exist_ok=True)
    written = 0
    for k, (folder, label, text, spans) in enumerate(sources):
        want = opts.count // len(sources) + (1 if k < opts.count % len(sources) else 0)
        # Seeded by the source's own name, so that its changes stay the same whatever the list.
        rng = random.Random(f"{opts.seed}:{label}")
        seen = {text}
        tries = 0
        made = 0
        while made < want and tries < want * 20:
            tries += 1
            result = mutate(rng, text, spans)
            if result is None or result[0] in seen:
                continue
            new, what = result
            seen.add(new)
            written += 1
            made += 1
            dest = opts.out / f"m{written:05d}"
            shutil.copytree(folder, dest, ignore=shutil.ignore_patterns("label"))
            (dest / "main.asm").write_bytes(new.encode("latin-1"))
            (dest / "label").write_text(f"{label} [{what}]\n")
    print(written)


if __name__ == "__main__":
    main()
