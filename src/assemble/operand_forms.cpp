// The operand classes of the instructions and their building blocks. Each function shifts the
// tokens of its production and reduces it, leaving one entry on the parser's stack account;
// a building block's action runs as soon as it is reduced, before the enclosing class reads
// another token, so its message comes first.

#include <cstdint>
#include <string>

#include "assemble/code_emitter.h"
#include "assemble/instruction_forms.h"
#include "assemble/parser.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "scan/symbol_table.h"
#include "scan/token.h"

namespace tarvik {

namespace {

bool is_register_token(int kind) {
  return kind >= TK_R0 && kind <= TK_R7;
}

std::uint8_t high_byte(std::int32_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> 8) & 0xFFu);
}

}  // namespace

// ---- building blocks ----

int Parser::parse_register() {
  const int kind = peek();
  if (!is_register_token(kind)) syntax_error();
  shift();
  reduce(1);
  return kind - TK_R0;
}

int Parser::parse_indirect_register() {
  const int kind = peek();
  if (!is_register_token(kind)) syntax_error();
  shift();
  const int number = kind - TK_R0;
  // Only R0 and R1 can address memory indirectly. The check needs no operand value, so it
  // runs in every pass; R0's encoding stands in for the offending register.
  if (number > 1) {
    std::string message = "Illegal indirect register: @r";
    message += static_cast<char>('0' + number);
    diag_.error(message);
  }
  reduce(1);
  return number > 1 ? 0 : number;
}

std::int32_t Parser::parse_bit_base() {
  const int kind = peek();
  if (kind != TK_IDENT && kind != TK_NUMBER) syntax_error();
  const SemanticValue base = peek_value();
  shift();
  std::int32_t value = base.number;
  if (kind == TK_IDENT) {
    // In the first pass a name defined further down has no value yet; whatever it holds is
    // never emitted.
    if (state_.current_pass == Pass::emit && !base.symbol->defined) {
      diag_.fatal("Symbol " + std::string(base.symbol->name) + " undefined");
    }
    value = base.symbol->value;
  }
  reduce(1);
  return value;
}

std::int32_t Parser::parse_bit_address() {
  const std::int32_t base = parse_bit_base();
  const int next = peek();
  if (next == TK_BITSEL) {
    const int bit = peek_value().number & 7;
    shift();
    std::int32_t address = base;
    if (state_.current_pass == Pass::emit) address = compose_bit_address(base, bit, diag_);
    reduce(2);
    return address;
  }
  if (next != ',' && next != '\n') syntax_error();
  // Without a selector the operand is the bit address itself.
  if (state_.current_pass == Pass::emit && !in_byte_range(base)) {
    diag_.error("Bit address exceeds 8-bits");
  }
  reduce(1);
  return base;
}

std::int32_t Parser::relative_offset(std::int32_t target, std::int32_t length) {
  // The 8051 adds the offset to the address of the next instruction.
  const std::uint32_t next_address =
      static_cast<std::uint32_t>(emitter_.location_counter) + static_cast<std::uint32_t>(length);
  const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) - next_address);
  if (offset < -128 || offset > 127) diag_.error("Relative offset exceeds -128 / +127");
  return offset;
}

std::int32_t Parser::parse_target_expr() {
  const std::int32_t target = parse_expr().number;
  if (peek() != '\n') syntax_error();
  return target;
}

std::int32_t Parser::parse_rel_target2() {
  const std::int32_t target = parse_target_expr();
  const std::int32_t offset = state_.current_pass == Pass::emit ? relative_offset(target, 2) : 0;
  reduce(1);
  return offset;
}

std::int32_t Parser::parse_rel_target3() {
  const std::int32_t target = parse_target_expr();
  const std::int32_t offset = state_.current_pass == Pass::emit ? relative_offset(target, 3) : 0;
  reduce(1);
  return offset;
}

// ---- jump and branch targets ----

OperandMode Parser::parse_rel_target() {
  const std::int32_t target = parse_target_expr();
  const std::int32_t offset = state_.current_pass == Pass::emit ? relative_offset(target, 2) : 0;
  reduce(1);
  return make_mode(OperandForm::rel, 0, offset);
}

OperandMode Parser::parse_page_target() {
  const std::int32_t target = parse_target_expr();
  if (state_.current_pass == Pass::emit) {
    if (!in_word_range(target)) diag_.error("Address greater than 16-bits");
    // AJMP and ACALL replace only the low 11 bits of the address that follows them.
    const std::uint32_t next_address = static_cast<std::uint32_t>(emitter_.location_counter) + 2u;
    if (((static_cast<std::uint32_t>(target) ^ next_address) & ~std::uint32_t{0x7FF}) != 0) {
      diag_.error("Address outside current 2K page");
    }
  }
  const auto page_bits = static_cast<int>(((static_cast<std::uint32_t>(target) >> 8) & 7u) << 5);
  reduce(1);
  return make_mode(OperandForm::addr11, page_bits, target);
}

OperandMode Parser::parse_long_target() {
  const std::int32_t target = parse_target_expr();
  if (state_.current_pass == Pass::emit && !in_word_range(target)) {
    diag_.error("Address greater than 16-bits");
  }
  reduce(1);
  return make_mode(OperandForm::addr16, 0, high_byte(target), target);
}

// ---- operand classes ----

OperandMode Parser::parse_acc_source() {
  expect(TK_A);
  expect(',');
  const int kind = peek();
  if (is_register_token(kind)) {
    const int n = parse_register();
    reduce(3);
    return make_mode(OperandForm::a_rn, n);
  }
  if (kind == '@') {
    shift();
    const int i = parse_indirect_register();
    reduce(4);
    return make_mode(OperandForm::a_at_ri, i);
  }
  if (kind == '#') {
    shift();
    const std::int32_t data = parse_byte_operand();
    reduce(4);
    return make_mode(OperandForm::a_data, 0, data);
  }
  const std::int32_t direct = parse_byte_operand();
  reduce(3);
  return make_mode(OperandForm::a_direct, 0, direct);
}

OperandMode Parser::parse_carry_source() {
  expect(TK_C);
  expect(',');
  // '/' and '!' both mark the complemented bit.
  if (peek() == '/' || peek() == '!') {
    shift();
    const std::int32_t bit = parse_bit_address();
    reduce(4);
    return make_mode(OperandForm::c_not_bit, 0, bit);
  }
  const std::int32_t bit = parse_bit_address();
  reduce(3);
  return make_mode(OperandForm::c_bit, 0, bit);
}

OperandMode Parser::parse_direct_dest(std::int32_t direct) {
  if (peek() == TK_A) {
    shift();
    reduce(3);
    return make_mode(OperandForm::direct_a, 0, direct);
  }
  expect('#');
  const std::int32_t data = parse_byte_operand();
  reduce(4);
  return make_mode(OperandForm::direct_data, 0, direct, data);
}

OperandMode Parser::parse_mov_operands() {
  const int kind = peek();
  if (kind == TK_C) {
    shift();
    expect(',');
    const std::int32_t bit = parse_bit_address();
    reduce(3);
    return make_mode(OperandForm::c_bit, 0, bit);
  }
  if (kind == TK_DPTR) {
    shift();
    expect(',');
    expect('#');
    const std::int32_t data = parse_word_operand();
    reduce(4);
    return make_mode(OperandForm::dptr_data16, 0, high_byte(data), data);
  }
  if (kind == '@') {
    shift();
    const int i = parse_indirect_register();
    expect(',');
    if (peek() == TK_A) {
      shift();
      reduce(4);
      return make_mode(OperandForm::at_ri_a, i);
    }
    if (peek() == '#') {
      shift();
      const std::int32_t data = parse_byte_operand();
      reduce(5);
      return make_mode(OperandForm::at_ri_data, i, data);
    }
    const std::int32_t direct = parse_byte_operand();
    reduce(4);
    return make_mode(OperandForm::at_ri_direct, i, direct);
  }
  const int n = parse_register();
  expect(',');
  if (peek() == TK_A) {
    shift();
    reduce(3);
    return make_mode(OperandForm::rn_a, n);
  }
  if (peek() == '#') {
    shift();
    const std::int32_t data = parse_byte_operand();
    reduce(4);
    return make_mode(OperandForm::rn_data, n, data);
  }
  const std::int32_t direct = parse_byte_operand();
  reduce(3);
  return make_mode(OperandForm::rn_direct, n, direct);
}

OperandMode Parser::parse_mov_operands_from_direct(std::int32_t direct) {
  const int kind = peek();
  if (is_register_token(kind)) {
    const int n = parse_register();
    reduce(3);
    return make_mode(OperandForm::direct_rn, n, direct);
  }
  if (kind == '@') {
    shift();
    const int i = parse_indirect_register();
    reduce(4);
    return make_mode(OperandForm::direct_at_ri, i, direct);
  }
  if (kind == TK_C) {
    // MOV bit,C written as an expression: the value is the bit address itself.
    shift();
    reduce(3);
    return make_mode(OperandForm::bit_c, 0, direct);
  }
  const std::int32_t source = parse_byte_operand();
  reduce(3);
  // The 8051 encodes MOV direct,direct with the source address first.
  return make_mode(OperandForm::direct_direct, 0, source, direct);
}

OperandMode Parser::parse_mov_selected_bit(std::int32_t byte_address) {
  const int bit = peek_value().number & 7;
  expect(TK_BITSEL);
  expect(',');
  expect(TK_C);
  std::int32_t address = byte_address;
  if (state_.current_pass == Pass::emit) address = compose_bit_address(byte_address, bit, diag_);
  reduce(4);
  return make_mode(OperandForm::bit_c, 0, address);
}

OperandMode Parser::parse_data_operands(int mnemonic) {
  const bool is_mov = mnemonic == TK_MOV;
  const int kind = peek();
  if (kind == TK_A) return parse_acc_source();
  if (kind == TK_C) {
    if (is_mov) return parse_mov_operands();
    if (mnemonic == TK_XRL) syntax_error();
    return parse_carry_source();
  }
  if (is_register_token(kind) || kind == '@' || kind == TK_DPTR) {
    if (!is_mov) syntax_error();
    return parse_mov_operands();
  }
  const std::int32_t direct = parse_byte_operand();
  if (is_mov && peek() == TK_BITSEL) {
    return parse_mov_selected_bit(direct);
  }
  expect(',');
  if (peek() == TK_A || peek() == '#') {
    return parse_direct_dest(direct);
  }
  if (!is_mov) syntax_error();
  return parse_mov_operands_from_direct(direct);
}

OperandMode Parser::parse_bit_branch_operands() {
  const std::int32_t bit = parse_bit_address();
  expect(',');
  const std::int32_t offset = parse_rel_target3();
  reduce(3);
  return make_mode(OperandForm::bit_rel, 0, bit, offset);
}

OperandMode Parser::parse_djnz_operands() {
  if (is_register_token(peek())) {
    const int n = parse_register();
    expect(',');
    const std::int32_t offset = parse_rel_target2();
    reduce(3);
    return make_mode(OperandForm::rn_rel, n, offset);
  }
  const std::int32_t direct = parse_byte_operand();
  expect(',');
  const std::int32_t offset = parse_rel_target3();
  reduce(3);
  return make_mode(OperandForm::direct_rel, 0, direct, offset);
}

OperandMode Parser::parse_cjne_operands() {
  const int kind = peek();
  if (kind == TK_A) {
    shift();
    expect(',');
    if (peek() == '#') {
      shift();
      const std::int32_t data = parse_byte_operand();
      expect(',');
      const std::int32_t offset = parse_rel_target3();
      reduce(6);
      return make_mode(OperandForm::a_data_rel, 0, data, offset);
    }
    const std::int32_t direct = parse_byte_operand();
    expect(',');
    const std::int32_t offset = parse_rel_target3();
    reduce(5);
    return make_mode(OperandForm::a_direct_rel, 0, direct, offset);
  }
  if (kind == '@') {
    shift();
    const int i = parse_indirect_register();
    expect(',');
    expect('#');
    const std::int32_t data = parse_byte_operand();
    expect(',');
    const std::int32_t offset = parse_rel_target3();
    reduce(7);
    return make_mode(OperandForm::at_ri_data_rel, i, data, offset);
  }
  const int n = parse_register();
  expect(',');
  expect('#');
  const std::int32_t data = parse_byte_operand();
  expect(',');
  const std::int32_t offset = parse_rel_target3();
  reduce(6);
  return make_mode(OperandForm::rn_data_rel, n, data, offset);
}

OperandMode Parser::parse_inc_dec_operand() {
  const int kind = peek();
  if (kind == TK_A) {
    shift();
    reduce(1);
    return make_mode(OperandForm::a);
  }
  if (is_register_token(kind)) {
    const int n = parse_register();
    reduce(1);
    return make_mode(OperandForm::rn, n);
  }
  if (kind == '@') {
    shift();
    const int i = parse_indirect_register();
    reduce(2);
    return make_mode(OperandForm::at_ri, i);
  }
  const std::int32_t direct = parse_byte_operand();
  reduce(1);
  return make_mode(OperandForm::direct, 0, direct);
}

OperandMode Parser::parse_bit_or_acc_operand() {
  const int kind = peek();
  if (kind == TK_A || kind == TK_C) {
    shift();
    reduce(1);
    return make_mode(kind == TK_A ? OperandForm::a : OperandForm::c);
  }
  const std::int32_t bit = parse_bit_address();
  reduce(1);
  return make_mode(OperandForm::bit, 0, bit);
}

}  // namespace tarvik
