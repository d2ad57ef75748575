#!/usr/bin/env python3
"""Writes the benchmark sources into a work directory.

  full_image.asm        ~25,000 lines of 8051 code filling 0x2000 up to about 0xFFF0
  full_image_sdas.asm   the same program in the syntax of SDCC's sdas8051 (same bytes)
  full_image_intel.asm  the same program in TARVIK's Intel-style syntax (same bytes)
  scale_10k.asm, scale_100k.asm, scale_1m.asm
                        10,000 / 100,000 / 1,000,000 lines: many .equ symbols,
                        comments, labels and a bounded share of code (2 lines in 100)
  dense_10k.asm, dense_1m.asm
                        10,000 / 1,000,000 lines of which 78 in 100 define a symbol
                        (1M lines: some 780,000 symbols), for the symbol table at size

Everything is drawn from a seeded generator, so the files are the same on every run.
Usage: gen_sources.py WORKDIR
"""

import bisect
import os
import random
import re
import sys

CODE_START = 0x2000
CODE_END = 0xFFF0  # the image stops before this address

# Byte registers and bit-addressable registers that both assemblers predefine.
SFR_BYTES = ["ACC", "B", "PSW", "SP", "DPL", "DPH", "P0", "P1", "P2", "P3", "TCON",
             "TMOD", "TL0", "TH0", "TL1", "TH1", "SCON", "SBUF", "IE", "IP", "PCON",
             "T2CON", "RCAP2L", "RCAP2H", "TL2", "TH2"]
SFR_BIT_REGS = ["ACC", "B", "PSW", "P0", "P1", "P2", "P3", "TCON", "SCON", "IE", "IP"]
# Bits of IE and IP that the 8051 leaves unused: sdas8051 has no REG.n name for them,
# so its twin writes the bit address.
SDAS_UNNAMED_BITS = {("IE", 6): 0xAE, ("IP", 6): 0xBE, ("IP", 7): 0xBF}
BIT_NAMES = ["CY", "AC", "F0", "RS0", "RS1", "OV", "EA", "ES", "ET0", "ET1", "EX0",
             "EX1", "IT0", "IT1", "IE0", "IE1", "TR0", "TR1", "TF0", "TF1", "RI", "TI",
             "RB8", "TB8", "REN", "SM0", "SM1", "SM2", "INT0", "INT1", "TXD", "RXD",
             "PS", "PT0", "PT1", "PX0", "PX1", "TF2", "EXF2", "RCLK", "TCLK", "EXEN2",
             "TR2"]

LABEL_WORDS = ["loop", "next", "skip", "done", "send", "recv", "wait", "init", "tick",
               "scan", "poll", "copy", "fill", "calc", "check", "isr", "table", "store",
               "load", "shift", "retry", "exit", "enter", "parse", "emit", "count",
               "delay", "timer", "uart", "key", "disp", "crc", "sum", "cmp", "move"]
EQU_WORDS = ["BAUD", "BUF", "LEN", "MASK", "PORT", "CMD", "STATE", "FLAG", "TMR", "CNT",
             "ADDR", "BASE", "OFFS", "MODE", "CTRL", "STAT", "RX", "TX", "KEY", "LED",
             "ADC", "PWM", "SEG", "ROW", "COL", "VAL", "LIM", "MAX", "MIN", "REG"]
COMMENT_WORDS = ["load", "the", "next", "byte", "from", "buffer", "into", "accumulator",
                 "wait", "for", "timer", "overflow", "send", "character", "to", "serial",
                 "port", "clear", "carry", "before", "subtract", "count", "down", "loop",
                 "until", "zero", "check", "key", "state", "update", "display", "digit",
                 "save", "registers", "on", "stack", "restore", "and", "return", "table",
                 "index", "high", "low", "pointer", "advance", "compare", "limit"]


def comment_text(rng, lo, hi):
    return " ".join(rng.choice(COMMENT_WORDS) for _ in range(rng.randint(lo, hi)))


def tarvik_number(rng, v):
    """One of the number forms of the source language (decimal, 0x.., ..h, ..b, ..o, 'c')."""
    pick = rng.random()
    if pick < 0.30 or v == 0:
        return str(v)
    if pick < 0.55:
        return "0x%02X" % v
    if pick < 0.80:
        text = "%02Xh" % v
        text = "0" + text if text[0] in "ABCDEF" else text
        # 0B.. is the binary prefix even with a final h, so such values take 0x.. instead.
        return "0x%02X" % v if text[:2] == "0B" else text
    if pick < 0.88:
        return "{:b}b".format(v)
    if pick < 0.94:
        return "%oo" % v
    if 0x21 <= v < 0x7F and chr(v) not in "'\\":
        return "'%s'" % chr(v)
    return str(v)


def sdas_number(v):
    return "0x%02X" % v


class Operands:
    """Draws operands, each as a pair (TARVIK text, sdas8051 text)."""

    def __init__(self, rng, byte_consts, word_consts, ram_vars, flags):
        self.rng = rng
        self.byte_consts = byte_consts  # [(name, value)]
        self.word_consts = word_consts
        self.ram_vars = ram_vars
        self.flags = flags  # [(name, bit address)]

    def imm8(self):
        r = self.rng
        pick = r.random()
        if pick < 0.20 and self.byte_consts:
            name, _ = r.choice(self.byte_consts)
            return "#" + name, "#" + name
        if pick < 0.25 and self.byte_consts:
            name, value = r.choice(self.byte_consts)
            k = r.randint(1, 255 - value) if value < 255 else 0
            return "#(%s + %d)" % (name, k), "#(%s + %d)" % (name, k)
        if pick < 0.28 and self.word_consts:
            name, _ = r.choice(self.word_consts)
            if r.random() < 0.5:
                return "#(%s >> 8)" % name, "#(%s >> 8)" % name
            return "#(%s & 0FFh)" % name, "#(%s & 0xFF)" % name
        v = r.randint(0, 255)
        return "#" + tarvik_number(r, v), "#" + sdas_number(v)

    def direct(self):
        r = self.rng
        pick = r.random()
        if pick < 0.35 and self.ram_vars:
            name, _ = r.choice(self.ram_vars)
            return name, name
        if pick < 0.60:
            name = r.choice(SFR_BYTES)
            return name, name
        v = r.randint(0x30, 0x7F)
        return tarvik_number(r, v) if r.random() < 0.3 else "%02Xh" % v, sdas_number(v)

    def bit(self):
        r = self.rng
        pick = r.random()
        if pick < 0.35:
            reg = r.choice(SFR_BIT_REGS)
            n = r.randint(0, 7)
            if (reg, n) in SDAS_UNNAMED_BITS:
                return "%s.%d" % (reg, n), sdas_number(SDAS_UNNAMED_BITS[(reg, n)])
            return "%s.%d" % (reg, n), "%s.%d" % (reg, n)
        if pick < 0.60:
            name = r.choice(BIT_NAMES)
            return name, name
        if pick < 0.75 and self.flags:
            name, _ = r.choice(self.flags)
            return name, name
        byte = r.randint(0x20, 0x2F)
        n = r.randint(0, 7)
        return "%02Xh.%d" % (byte, n), sdas_number((byte - 0x20) * 8 + n)

    def reg(self):
        return "r%d" % self.rng.randint(0, 7)

    def ireg(self):
        return "@r%d" % self.rng.randint(0, 1)


def same(text):
    return text, text


# Instruction templates: (length, weight, kind, builder). kind is None for a complete
# instruction, or "rel", "page", "long", "table" for one that needs a target; the builder
# then returns a function of the target pair.
def templates(ops):
    r = ops.rng
    acc_ops = ["add", "addc", "subb", "orl", "anl", "xrl"]
    one = [
        lambda: same("mov a,%s" % ops.reg()),
        lambda: same("mov %s,a" % ops.reg()),
        lambda: same("%s a,%s" % (r.choice(acc_ops + ["xch"]), ops.reg())),
        lambda: same("%s %s" % (r.choice(["inc", "dec"]), ops.reg())),
        lambda: same("mov a,%s" % ops.ireg()),
        lambda: same("mov %s,a" % ops.ireg()),
        lambda: same("%s a,%s" % (r.choice(acc_ops + ["xchd", "xch"]), ops.ireg())),
        lambda: same("%s %s" % (r.choice(["inc", "dec"]), ops.ireg())),
        lambda: same(r.choice(["inc a", "dec a", "clr a", "cpl a", "rl a", "rr a", "rlc a",
                               "rrc a", "swap a", "da a", "setb c", "clr c", "cpl c"])),
        lambda: same(r.choice(["movx a,@dptr", "movx @dptr,a", "movc a,@a+dptr",
                               "movc a,@a+pc", "inc dptr", "jmp @a+dptr"])),
        lambda: same("movx a,%s" % ops.ireg()),
        lambda: same("movx %s,a" % ops.ireg()),
        lambda: same(r.choice(["mul ab", "div ab", "nop", "ret", "reti"])),
    ]

    def imm_form(fmt):
        t, s = ops.imm8()
        return fmt % t, fmt % s

    def dir_form(fmt, *extra):
        t, s = ops.direct()
        return fmt % ((t,) + extra), fmt % ((s,) + extra)

    def bit_form(fmt):
        t, s = ops.bit()
        return fmt % t, fmt % s

    def two_dir(fmt):
        t1, s1 = ops.direct()
        t2, s2 = ops.direct()
        return fmt % (t1, t2), fmt % (s1, s2)

    def dir_imm(fmt):
        td, sd = ops.direct()
        ti, si = ops.imm8()
        return fmt % (td, ti), fmt % (sd, si)

    def reg_imm(fmt, reg):
        t, s = ops.imm8()
        return fmt % (reg, t), fmt % (reg, s)

    two = [
        lambda: imm_form("%s a,%%s" % r.choice(acc_ops + ["mov"])),
        lambda: reg_imm("mov %s,%s", ops.reg()),
        lambda: reg_imm("mov %s,%s", ops.ireg()),
        lambda: dir_form("mov a,%s"),
        lambda: dir_form("mov %s,a"),
        lambda: (lambda rg: dir_form("mov %s,%%s" % rg))(ops.reg()),
        lambda: dir_form("mov %%s,%s" % ops.reg()),
        lambda: dir_form("mov %%s,%s" % ops.ireg()),
        lambda: (lambda rg: dir_form("mov %s,%%s" % rg))(ops.ireg()),
        lambda: dir_form("%s a,%%s" % r.choice(acc_ops + ["xch"])),
        lambda: dir_form("%s %%s,a" % r.choice(["orl", "anl", "xrl"])),
        lambda: dir_form("%s %%s" % r.choice(["inc", "dec", "push", "pop"])),
        lambda: bit_form("%s %%s" % r.choice(["setb", "clr", "cpl"])),
        lambda: bit_form("mov c,%s"),
        lambda: bit_form("mov %s,c"),
        lambda: bit_form("%s c,%%s" % r.choice(["anl", "orl"])),
        lambda: bit_form("%s c,/%%s" % r.choice(["anl", "orl"])),
    ]
    three = [
        lambda: dir_imm("mov %s,%s"),
        lambda: dir_imm("%s %%s,%%s" % r.choice(["anl", "orl", "xrl"])),
        lambda: two_dir("mov %s,%s"),
        lambda: (lambda w: same("mov dptr,#%s" % w[0]) if w else same("mov dptr,#1234h"))(
            r.choice(ops.word_consts) if ops.word_consts else None),
    ]

    def rel_after(fmt_t, fmt_s):
        return lambda target: (fmt_t % target[0], fmt_s % target[1])

    def rel_imm(head):
        t, s = ops.imm8()
        return rel_after(head % t + ",%s", head % s + ",%s")

    def rel_dir(head):
        t, s = ops.direct()
        return rel_after(head % t + ",%s", head % s + ",%s")

    def rel_bit(head):
        t, s = ops.bit()
        return rel_after(head % t + ",%s", head % s + ",%s")

    rel2 = [
        lambda: (lambda m: rel_after(m + " %s", m + " %s"))(
            r.choice(["sjmp", "jz", "jnz", "jc", "jnc"])),
        lambda: (lambda rg: rel_after("djnz %s,%%s" % rg, "djnz %s,%%s" % rg))(ops.reg()),
    ]
    rel3 = [
        lambda: rel_imm("cjne a,%s"),
        lambda: rel_dir("cjne a,%s"),
        lambda: rel_imm("cjne %s,%%s" % ops.reg()),
        lambda: rel_imm("cjne %s,%%s" % ops.ireg()),
        lambda: rel_dir("djnz %s"),
        lambda: rel_bit("%s %%s" % r.choice(["jb", "jnb", "jbc"])),
    ]
    page = [lambda: (lambda m: rel_after(m + " %s", m + " %s"))(r.choice(["ajmp", "acall"]))]
    long_ = [lambda: (lambda m: rel_after(m + " %s", m + " %s"))(r.choice(["ljmp", "lcall"]))]
    table = [lambda: rel_after("mov dptr,#%s", "mov dptr,#%s")]

    return [
        (1, 20, None, one),
        (2, 30, None, two),
        (3, 12, None, three),
        (2, 12, "rel", rel2),
        (3, 10, "rel", rel3),
        (2, 4, "page", page),
        (3, 7, "long", long_),
        (3, 2, "table", table),
    ]


class Slot:
    __slots__ = ("label", "length", "kind", "text", "directive", "comment", "addr")

    def __init__(self, label, length, kind, text, directive=False, comment=None):
        self.label = label
        self.length = length
        self.kind = kind
        self.text = text  # a (tarvik, sdas) pair, or a function of the target pair
        self.directive = directive
        self.comment = comment
        self.addr = 0


class CodeStream:
    """Lays out a stream of instruction and data lines with exact addresses, then resolves
    every branch to a label that the instruction can reach."""

    def __init__(self, rng, ops, label_share):
        self.rng = rng
        self.ops = ops
        self.label_share = label_share
        self.templates = templates(ops)
        self.weights = [t[1] for t in self.templates]
        self.label_count = 0
        self.slots = []
        self.addr = CODE_START

    def new_label(self):
        self.label_count += 1
        word = self.rng.choice(LABEL_WORDS)
        if self.rng.random() < 0.15:
            word = word.capitalize()
        return "%s_%d" % (word, self.label_count)

    def data_slot(self, label):
        r = self.rng
        if r.random() < 0.6:
            # sdas8051 takes strings only through .ascii, so its twin of a mixed list is a
            # run of .db and .ascii statements.
            items_t, statements_s, length = [], [], 0
            word = r.choice([".db", ".byte"])
            for _ in range(r.randint(1, 8)):
                if r.random() < 0.15:
                    text = "".join(r.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefgh0123456789")
                                   for _ in range(r.randint(1, 12)))
                    items_t.append('"%s"' % text)
                    statements_s.append(['.ascii "%s"' % text])
                    length += len(text)
                else:
                    v = r.randint(0, 255)
                    items_t.append(tarvik_number(r, v))
                    if not statements_s or statements_s[-1][0].startswith(".ascii"):
                        statements_s.append([word])
                    statements_s[-1].append(sdas_number(v))
                    length += 1
            text_s = "\n".join(st[0] if len(st) == 1 else st[0] + " " + ",".join(st[1:])
                                for st in statements_s)
            return Slot(label, length, None,
                        ("%s %s" % (word, ",".join(items_t)), text_s), directive=True)
        count = r.randint(1, 4)
        slot = Slot(label, 2 * count, "words", None, directive=True)
        slot.text = count
        return slot

    def add(self, limit):
        """Adds one line if it fits below `limit`; returns False when the stream is full."""
        r = self.rng
        if self.addr + 16 >= limit:
            return False
        label = self.new_label() if r.random() < self.label_share else None
        if r.random() < 0.08:
            slot = self.data_slot(label)
        else:
            length, _, kind, builders = r.choices(self.templates, self.weights)[0]
            slot = Slot(label, length, kind, r.choice(builders)())
        if r.random() < 0.35:
            slot.comment = comment_text(r, 2, 7)
        slot.addr = self.addr
        self.addr += slot.length
        self.slots.append(slot)
        return True

    def resolve(self):
        labeled = [(s.addr, s.label) for s in self.slots if s.label]
        addrs = [a for a, _ in labeled]
        r = self.rng

        def pick(lo, hi):
            i, j = bisect.bisect_left(addrs, lo), bisect.bisect_right(addrs, hi)
            if i >= j:
                return None
            return labeled[r.randrange(i, j)][1]

        for s in self.slots:
            if s.kind is None:
                continue
            after = s.addr + s.length
            target = None
            if s.kind == "rel":
                if r.random() < 0.04:
                    target = ("*", ".")
                elif r.random() < 0.5:
                    name = pick(after, after + 127) or pick(after - 128, after - 1)
                else:
                    name = pick(after - 128, after - 1) or pick(after, after + 127)
            elif s.kind == "page":
                base = after & 0xF800
                # sdld judges the page by the instruction's own address, the 8051 by the
                # address after it: a jump that ends on a page boundary is left out.
                if s.addr & 0xF800 == base:
                    name = pick(max(base, after - 600), min(base + 0x7FF, after + 600))
                else:
                    name = None
            elif s.kind == "words":
                items = []
                for _ in range(s.text):
                    items.append(labeled[r.randrange(len(labeled))][1])
                s.text = (".dw " + ",".join(items), ".dw " + ",".join(items))
                s.kind = None
                continue
            else:  # long jumps, calls and table pointers reach anything
                if r.random() < 0.6:
                    name = pick(s.addr - 4096, s.addr + 4096)
                else:
                    name = labeled[r.randrange(len(labeled))][1]
            if target is None and name is not None:
                target = (name, name)
            if target is None:
                # Nothing in reach (only near the ends of the stream): a plain instruction
                # of the same length keeps every address as laid out.
                s.text = ("mov a,#1", "mov a,#0x01") if s.length == 2 else (
                    "mov 30h,#1", "mov 0x30,#0x01")
            else:
                s.text = s.text(target)
            s.kind = None


def format_line(rng, label, body, comment):
    """Lays out one source line the way people write them: label in column 0, the
    statement after a tab or blanks, a trailing comment."""
    head = (label + ":") if label else ""
    if not body:
        line = head
    else:
        mnemonic, _, operands = body.partition(" ")
        sep = "\t" if rng.random() < 0.7 else " " * max(1, 12 - len(head))
        stmt = mnemonic + ("\t" if rng.random() < 0.5 else " ") + operands if operands else mnemonic
        line = head + sep + stmt
    if comment:
        line += ("\t; " if rng.random() < 0.6 else "  ; ") + comment
    return line


def header(rng, n_byte, n_word, n_ram, n_flags, prefix):
    """Equates and flags shared by the code. Returns the lines and the symbol lists."""
    t_lines, s_lines = [], []
    byte_consts, word_consts, ram_vars, flags = [], [], [], []
    t_lines.append("; constants")
    s_lines.append("; constants")
    for i in range(n_byte):
        name = "%s%s_%d" % (prefix, rng.choice(EQU_WORDS), i)
        if byte_consts and rng.random() < 0.3:
            ref, value = rng.choice(byte_consts)
            k = rng.randint(0, 40)
            if value + k > 200:
                k = 0
            t_lines.append(".equ %s, %s + %d" % (name, ref, k))
            s_lines.append(".equ %s, %s + %d" % (name, ref, k))
            byte_consts.append((name, value + k))
        else:
            value = rng.randint(0, 200)
            t_lines.append(".equ %s, %s" % (name, tarvik_number(rng, value)))
            s_lines.append(".equ %s, %s" % (name, sdas_number(value)))
            byte_consts.append((name, value))
    for i in range(n_word):
        name = "%sW%s_%d" % (prefix, rng.choice(EQU_WORDS), i)
        value = rng.randint(0x100, 0xFFFF)
        t_lines.append(".equ %s, 0x%04X" % (name, value))
        s_lines.append(".equ %s, 0x%04X" % (name, value))
        word_consts.append((name, value))
    t_lines.append("; variables in internal RAM")
    s_lines.append("; variables in internal RAM")
    for i in range(n_ram):
        name = "%svar_%s_%d" % (prefix, rng.choice(EQU_WORDS).lower(), i)
        addr = 0x30 + i % 0x50
        t_lines.append(".equ %s, %02Xh" % (name, addr))
        s_lines.append(".equ %s, 0x%02X" % (name, addr))
        ram_vars.append((name, addr))
    t_lines.append("; bit flags")
    s_lines.append("; bit flags")
    for i in range(n_flags):
        name = "%sflag_%s_%d" % (prefix, rng.choice(EQU_WORDS).lower(), i)
        if rng.random() < 0.5:
            reg, n = rng.choice(SFR_BIT_REGS), rng.randint(0, 7)
            base = dict(ACC=0xE0, B=0xF0, PSW=0xD0, P0=0x80, P1=0x90, P2=0xA0, P3=0xB0,
                        TCON=0x88, SCON=0x98, IE=0xA8, IP=0xB8)[reg]
            t_lines.append(".flag %s, %s.%d" % (name, reg, n))
            s_lines.append(".equ %s, 0x%02X" % (name, base + n))
        else:
            byte, n = rng.randint(0x20, 0x2F), rng.randint(0, 7)
            t_lines.append(".flag %s, %02Xh.%d" % (name, byte, n))
            s_lines.append(".equ %s, 0x%02X" % (name, (byte - 0x20) * 8 + n))
        flags.append((name, 0))
    return t_lines, s_lines, byte_consts, word_consts, ram_vars, flags


# The default syntax's forms that the Intel-style syntax writes otherwise; the rest of a line
# (mnemonics, registers, labels, suffixed numbers, character constants, strings, comments)
# reads the same in both.
INTEL_DIRECTIVE = re.compile(r"^((?:[A-Za-z_][A-Za-z0-9_]*:)?\s*)\.(org|db|byte|dw|end)\b")
INTEL_DEFINITION = re.compile(r"^\.(equ|flag) ([A-Za-z_][A-Za-z0-9_]*), ")
INTEL_HEX_PREFIX = re.compile(r"\b0[xX]([0-9A-Fa-f]+)\b")


def intel_line(line):
    """The Intel-style twin of a line of the full image: the same statement, the same bytes."""
    quote, at = None, 0
    for at, c in enumerate(line):
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c == ";":
            break
    else:
        at = len(line)
    code, semicolon, comment = line[:at], line[at:at + 1], line[at + 1:]
    definition = INTEL_DEFINITION.match(code)
    if definition:
        word = "EQU" if definition.group(1) == "equ" else "BIT"
        code = "%s %s %s" % (definition.group(2), word, code[definition.end():])
    code = INTEL_DIRECTIVE.sub(lambda m: m.group(1) + {"byte": "DB"}.get(
        m.group(2).lower(), m.group(2).upper()), code)
    code = INTEL_HEX_PREFIX.sub(lambda m: "0%sH" % m.group(1), code)
    code = code.replace(" >> ", " SHR ").replace(" & ", " AND ")
    # The location counter as a branch target.
    code = re.sub(r",\*$|(\s)\*$", lambda m: m.group(0).replace("*", "$"), code.rstrip())
    return code + (("\t" if code else "") + semicolon + comment if semicolon else "")


def write_full_image(workdir):
    rng = random.Random(8051)
    t_lines = ["; full image: a program that fills the code space from 2000h"]
    s_lines = ["; full image: a program that fills the code space from 0x2000",
               "\t.area CSEG (ABS,CODE)"]
    ht, hs, bc, wc, rv, fl = header(rng, 60, 20, 40, 24, "")
    t_lines += ht
    s_lines += hs
    t_lines.append("\t.org 2000h")
    s_lines.append("\t.org 0x2000")
    ops = Operands(rng, bc, wc, rv, fl)
    stream = CodeStream(rng, ops, label_share=0.75)
    while stream.add(CODE_END):
        pass
    stream.resolve()
    for s in stream.slots:
        roll = rng.random()
        if roll < 0.05:
            text = "; " + comment_text(rng, 3, 10)
            t_lines.append(text)
            s_lines.append(text)
        elif roll < 0.07:
            t_lines.append("")
            s_lines.append("")
        t_body, s_body = s.text
        state = rng.getstate()
        t_lines.append(format_line(rng, s.label, t_body, s.comment))
        rng.setstate(state)
        label, comment = s.label, s.comment
        for statement in s_body.split("\n"):
            s_lines.append(format_line(rng, label, statement, comment))
            label = comment = None
    t_lines.append("\t.end")
    with open(os.path.join(workdir, "full_image.asm"), "w") as f:
        f.write("\n".join(t_lines) + "\n")
    with open(os.path.join(workdir, "full_image_sdas.asm"), "w") as f:
        f.write("\n".join(s_lines) + "\n")
    with open(os.path.join(workdir, "full_image_intel.asm"), "w") as f:
        f.write("\n".join(intel_line(line) for line in t_lines) + "\n")
    return len(t_lines), stream.addr


# Lines per 100 of the scaling sources, and of the dense ones, where a symbol is defined on
# 78 lines in 100 (equates, labels alone, and the labels of three code lines in four).
SCALE_PATTERN = {"code": 2, "equ": 40, "label": 3, "comment": 40, "blank": 15}
DENSE_PATTERN = {"code": 2, "equ": 73, "label": 4, "comment": 14, "blank": 7}


def write_scale(workdir, name, total_lines, shares=None):
    """Per 100 lines (`shares`; by default SCALE_PATTERN): 2 of code (labels on most,
    branches, operands naming constants), 40 equates, 3 labels alone, 40 comments, 15 blank
    lines, in a shuffled order. Equates name earlier equates: most often one of the last 40,
    sometimes any."""
    shares = shares or SCALE_PATTERN
    rng = random.Random(total_lines + (0 if shares is SCALE_PATTERN else 1))
    ht, _, bc, wc, rv, fl = header(rng, 40, 10, 20, 8, "H")
    # The order of the lines is fixed first, so that the code stream holds exactly the code
    # lines that are written and every label that a branch names is defined.
    budget = total_lines - len(ht) - 2
    pattern = [what for what, count in shares.items() for _ in range(count)]
    order = []
    while len(order) < budget:
        block = pattern[:]
        rng.shuffle(block)
        order += block[:budget - len(order)]
    ops = Operands(rng, bc, wc, rv, fl)
    stream = CodeStream(rng, ops, label_share=0.75)
    for _ in range(order.count("code")):
        if not stream.add(CODE_END):
            raise SystemExit("code does not fit into the code space")
    stream.resolve()
    code = iter(stream.slots)

    equates = []
    label_alone = 0
    lines = list(ht)
    lines.append("\t.org 2000h")
    for what in order:
        if what == "code":
            s = next(code)
            lines.append(format_line(rng, s.label, s.text[0], s.comment))
        elif what == "equ":
            sym = "%s_%s_%d" % (rng.choice(EQU_WORDS), rng.choice(EQU_WORDS), len(equates))
            roll = rng.random()
            if roll < 0.35 or not equates:
                expr = tarvik_number(rng, rng.randint(0, 255))
            elif roll < 0.80:
                ref = equates[-rng.randint(1, min(40, len(equates)))]
                expr = "(%s + %d) & 0FFFFh" % (ref, rng.randint(1, 64))
            else:
                a = equates[-rng.randint(1, min(40, len(equates)))]
                b = equates[rng.randrange(len(equates))]
                expr = "((%s << 1) + %s) & 0FFFFh" % (a, b)
            equates.append(sym)
            comment = comment_text(rng, 2, 6) if rng.random() < 0.3 else None
            lines.append(format_line(rng, None, ".equ %s, %s" % (sym, expr), comment))
        elif what == "label":
            label_alone += 1
            comment = comment_text(rng, 2, 5) if rng.random() < 0.5 else None
            lines.append(format_line(rng, "mark_%d" % label_alone, "", comment))
        elif what == "comment":
            lines.append("; " + comment_text(rng, 3, 12))
        else:
            lines.append("")
    lines.append("\t.end")
    with open(os.path.join(workdir, name), "w") as f:
        f.write("\n".join(lines) + "\n")
    header_symbols = len(bc) + len(wc) + len(rv) + len(fl)
    return len(lines), header_symbols + len(equates) + label_alone + stream.label_count


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: gen_sources.py WORKDIR")
    workdir = sys.argv[1]
    os.makedirs(workdir, exist_ok=True)
    lines, end = write_full_image(workdir)
    print("full_image.asm: %d lines, code 2000h..%04Xh" % (lines, end - 1))
    for name, n in (("scale_10k.asm", 10_000), ("scale_100k.asm", 100_000),
                    ("scale_1m.asm", 1_000_000)):
        lines, symbols = write_scale(workdir, name, n)
        print("%s: %d lines, %d symbols" % (name, lines, symbols))
    for name, n in (("dense_10k.asm", 10_000), ("dense_1m.asm", 1_000_000)):
        lines, symbols = write_scale(workdir, name, n, DENSE_PATTERN)
        print("%s: %d lines, %d symbols" % (name, lines, symbols))


if __name__ == "__main__":
    main()
