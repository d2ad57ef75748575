// Syntax highlighting for TARVIK's source language: comments after ';', strings and character
// constants, numbers in their four bases, directives, mnemonics, registers, the predefined
// special function registers and bits, and labels.
import { StreamLanguage } from "@codemirror/language";

const mnemonics = new Set(
  ("acall add addc ajmp anl cjne clr cpl da dec div djnz inc jb jbc jc jmp jnb jnc jnz jz " +
    "lcall ljmp mov movc movx mul nop orl pop push ret reti rl rlc rr rrc setb sjmp subb swap " +
    "xch xchd xrl").split(" "));
const registers = new Set("a ab c dptr pc r0 r1 r2 r3 r4 r5 r6 r7".split(" "));
const directives = new Set(
  "org byte db word dw skip equ flag end".split(" "));
const predefined = new Set(
  ("ac acc b cy dph dpl ea es et0 et1 et2 ex0 ex1 exen2 exf2 f0 ie ie0 ie1 int0 int1 ip it0 " +
    "it1 ov p p0 p1 p2 p3 pcon ps psw pt0 pt1 pt2 px0 px1 rb8 rcap2h rcap2l rclk ren rd ri rl2 " +
    "rs0 rs1 rxd sbuf scon sm0 sm1 sm2 sp t0 t1 t2 t2con t2ex tb8 tclk tcon tf0 tf1 tf2 th0 " +
    "th1 th2 ti tl0 tl1 tl2 tmod tr0 tr1 tr2 txd wr").split(" "));

const number = /^(?:0x[0-9a-f]+|0b[01]+|[0-9][0-9a-f]*h|[0-9]+[bdo]?)(?![\w$])/i;

export const tarvikLanguage = StreamLanguage.define({
  name: "tarvik",
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.peek() === ";") {
      stream.skipToEnd();
      return "comment";
    }
    const quote = stream.peek();
    if (quote === '"' || quote === "'") {
      stream.next();
      let escaped = false;
      for (let c = stream.next(); c !== undefined; c = stream.next()) {
        if (c === quote && !escaped) break;
        escaped = c === "\\" && !escaped;
      }
      return "string";
    }
    if (stream.match(number)) return "number";
    if (stream.match(/^\.[a-z]+/i)) {
      return directives.has(stream.current().slice(1).toLowerCase()) ? "keyword" : "invalid";
    }
    if (stream.match(/^[a-z_][\w$]*/i)) {
      const word = stream.current().toLowerCase();
      if (stream.peek() === ":") return "labelName";
      if (mnemonics.has(word)) return "keyword";
      if (registers.has(word)) return "variableName.special";
      if (predefined.has(word)) return "atom";
      if (directives.has(word)) return "keyword";
      return "variableName";
    }
    if (stream.match(/^[#@]/)) return "operator";
    stream.next();
    return "punctuation";
  },
  languageData: { commentTokens: { line: ";" } },
});
