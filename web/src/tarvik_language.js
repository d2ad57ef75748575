// Syntax highlighting for TARVIK's source language: comments after ';', strings and character
// constants, numbers in their four bases, directives, mnemonics, registers, the predefined
// special function registers and bits, and labels.
import { StreamLanguage } from "@codemirror/language";

// The words come from the assembler's own tables: build.mjs puts them in at build time.
/* global TARVIK_LANGUAGE_WORDS */
const mnemonics = new Set(TARVIK_LANGUAGE_WORDS.mnemonics);
const registers = new Set(TARVIK_LANGUAGE_WORDS.operand_words);
const directives = new Set(TARVIK_LANGUAGE_WORDS.directives);
const predefined = new Set(TARVIK_LANGUAGE_WORDS.predefined);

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
