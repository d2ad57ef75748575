// The operand classes of the instructions and their building blocks. Each function shifts the
// tokens of its production and reduces it, leaving one entry on the parser's stack account
// (the three that complete a rule their caller began say so); a building block's action runs
// as soon as it is reduced, before the enclosing class reads another token, so its message
// comes first.

#include <cstdint>
#include <string>

#include "assemble/code_emitter.h"
#include "assemble/instruction_forms.h"
#include "assemble/parser.h"
#include "assemble/stack_check.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "scan/symbol_table.h"
#include "scan/token.h"

namespace tarvik {

namespace {

std::uint8_t high_byte(std::int32_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> 8) & 0xFFu);
}

}  // namespace

// ---- building blocks ----

///  register ::= TK_R0 | ... | TK_R7
int Parser::parse_register() {
  const StackCheck check(depth_);
  const int kind = peek();
  if (!is_register(kind)) syntax_error();
  shift();
  reduce(1);
  return kind - TK_R0;
}

///  indirect_register ::= TK_R0 | ... | TK_R7      (after '@'; R2 to R7 are reported)
int Parser::parse_indirect_register() {
  const StackCheck check(depth_);
  const int kind = peek();
  if (!is_register(kind)) syntax_error();
  shift();
  const int number = kind - TK_R0;
  // Only R0 and R1 can address memory indirectly. The check needs no operand value, so it
  // runs in every pass; R0's encoding stands in for the offending register.
  if (number > 1) {
    std::string message = "Illegal indirect register: @r";
    message += static_cast<char>('0' + number);
    DiagnosticDetail detail;
    detail.message = "'" + message.substr(message.size() - 3) + "' is not an indirect register";
    detail.hint = "only @r0 and @r1 address memory indirectly";
    diag_.error(message, detail);
  }
  reduce(1);
  return number > 1 ? 0 : number;
}

///  bit_base ::= TK_IDENT | TK_NUMBER
std::int32_t Parser::parse_bit_base() {
  const StackCheck check(depth_);
  const int kind = peek();
  if (kind != TK_IDENT && kind != TK_NUMBER) syntax_error();
  const SemanticValue base = peek_value();
  shift();
  std::int32_t value = base.number;
  if (kind == TK_IDENT) {
    // In the first pass a name defined further down has no value yet; whatever it holds is
    // never emitted.
    if (recording_ && !base.symbol->defined()) spoil_line();
    if (state_.current_pass == Pass::emit && !base.symbol->defined()) {
      diag_.fatal("Symbol " + std::string(base.symbol->name) + " undefined",
                  explain_undefined(base.symbol->name, DiagnosticDetail::at_token, false,
                                    close_names(base.symbol->name)));
    }
    value = base.symbol->value;
  }
  reduce(1);
  return value;
}

///  bit_address ::= bit_base TK_BITSEL
///                |  bit_base
std::int32_t Parser::parse_bit_address() {
  const StackCheck check(depth_);
  const std::size_t at = operand_offset();
  const SymbolEntry* named = peek() == TK_IDENT ? peek_value().symbol : nullptr;
  const std::int32_t base = parse_bit_base();
  const int next = peek();
  if (next == TK_BITSEL) {
    const int bit = peek_value().number & 7;
    shift();
    std::int32_t address = base;
    if (values_final()) address = bit_address_of(base, bit, at);
    reduce(2);
    return address;
  }
  if (next != ',' && next != '\n') syntax_error();
  if (named != nullptr && warning_checks()) warnings_->bit_operand(*named, at);
  // Without a selector the operand is the bit address itself.
  if (values_final() && !in_byte_range(base)) {
    value_error("Bit address exceeds 8-bits", explain_bit_range(at, base));
  }
  reduce(1);
  return base;
}

std::int32_t Parser::relative_offset(std::int32_t target, std::int32_t length) {
  // The 8051 adds the offset to the address of the next instruction.
  const std::uint32_t next_address =
      static_cast<std::uint32_t>(emitter_.location_counter) + static_cast<std::uint32_t>(length);
  const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) - next_address);
  if (offset < -128 || offset > 127) {
    value_error("Relative offset exceeds -128 / +127",
                explain_relative_reach(current_line(), target_at_, offset));
  }
  return offset;
}

/// The expr of a jump target; it stays on the stack for the target rule to reduce.
std::int32_t Parser::parse_target_expr() {
  const StackCheck check(depth_);
  target_at_ = operand_offset();
  const std::int32_t target = parse_expr().number;
  if (peek() != '\n') syntax_error();
  return target;
}

///  rel_target2 ::= expr      (offset from the end of a 2-byte instruction)
std::int32_t Parser::parse_rel_target2() {
  const StackCheck check(depth_);
  const std::size_t operands = operands_read_;
  const std::int32_t target = parse_target_expr();
  const bool fixup = claim_fixup(operands, OperandFixup::Kind::relative2);
  const std::int32_t offset = !fixup && values_final() ? relative_offset(target, 2) : 0;
  reduce(1);
  return offset;
}

///  rel_target3 ::= expr      (offset from the end of a 3-byte instruction)
std::int32_t Parser::parse_rel_target3() {
  const StackCheck check(depth_);
  const std::size_t operands = operands_read_;
  const std::int32_t target = parse_target_expr();
  const bool fixup = claim_fixup(operands, OperandFixup::Kind::relative3);
  const std::int32_t offset = !fixup && values_final() ? relative_offset(target, 3) : 0;
  reduce(1);
  return offset;
}

// ---- jump and branch targets ----

///  rel_target ::= expr       (JC, JNC, JZ, JNZ, SJMP)
OperandMode Parser::parse_rel_target() {
  const StackCheck check(depth_);
  const std::size_t operands = operands_read_;
  const std::int32_t target = parse_target_expr();
  const bool fixup = claim_fixup(operands, OperandFixup::Kind::relative2);
  const std::int32_t offset = !fixup && values_final() ? relative_offset(target, 2) : 0;
  reduce(1);
  return make_mode(OperandForm::rel, 0, offset);
}

///  page_target ::= expr      (AJMP, ACALL)
OperandMode Parser::parse_page_target() {
  const StackCheck check(depth_);
  const std::size_t operands = operands_read_;
  const std::int32_t target = parse_target_expr();
  if (claim_fixup(operands, OperandFixup::Kind::page)) {
    // The second pass checks the target and sets the page bits.
  } else if (values_final()) {
    if (!in_word_range(target)) {
      value_error("Address greater than 16-bits",
                  explain_range(current_line(), target_at_, target, false));
    }
    // AJMP and ACALL replace only the low 11 bits of the address that follows them.
    const std::uint32_t next_address = static_cast<std::uint32_t>(emitter_.location_counter) + 2u;
    if (((static_cast<std::uint32_t>(target) ^ next_address) & ~std::uint32_t{0x7FF}) != 0) {
      DiagnosticDetail detail;
      detail.offset = target_at_;
      detail.message = "the target is outside the 2K page of the next instruction";
      detail.hint = "'ljmp' and 'lcall' reach all 64K";
      value_error("Address outside current 2K page", detail);
    }
  }
  const auto page_bits = static_cast<int>(((static_cast<std::uint32_t>(target) >> 8) & 7u) << 5);
  reduce(1);
  return make_mode(OperandForm::addr11, page_bits, target);
}

///  long_target ::= expr      (LJMP, LCALL)
OperandMode Parser::parse_long_target() {
  const StackCheck check(depth_);
  const std::size_t operands = operands_read_;
  const std::int32_t target = parse_target_expr();
  if (!claim_fixup(operands, OperandFixup::Kind::word) && values_final() &&
      !in_word_range(target)) {
    value_error("Address greater than 16-bits",
                explain_range(current_line(), target_at_, target, false));
  }
  reduce(1);
  return make_mode(OperandForm::addr16, 0, high_byte(target), target);
}

// ---- operand classes ----

///  acc_source ::= TK_A ',' register
///               |  TK_A ',' byte_operand
///               |  TK_A ',' '@' indirect_register
///               |  TK_A ',' '#' byte_operand
OperandMode Parser::parse_acc_source() {
  const StackCheck check(depth_);
  expect(TK_A);
  expect(',');
  const int kind = peek();
  if (is_register(kind)) {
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

///  carry_source ::= TK_C ',' bit_address
///                 |  TK_C ',' ('/' | '!') bit_address
OperandMode Parser::parse_carry_source() {
  const StackCheck check(depth_);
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

///  direct_dest ::= byte_operand ',' TK_A
///                |  byte_operand ',' '#' byte_operand
/// Completes the rule after the caller has shifted `byte_operand ','`.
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

///  mov_operands ::= register ',' (TK_A | byte_operand | '#' byte_operand)
///                 |  '@' indirect_register ',' (TK_A | byte_operand | '#' byte_operand)
///                 |  TK_DPTR ',' '#' word_operand
///                 |  TK_C ',' bit_address
OperandMode Parser::parse_mov_operands() {
  const StackCheck check(depth_);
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
    check_direct_source();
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
  check_direct_source();
  reduce(3);
  return make_mode(OperandForm::rn_direct, n, direct);
}

///  mov_operands ::= byte_operand ',' (register | byte_operand | '@' indirect_register)
///                 |  byte_operand ',' TK_C
/// Completes the rule after the caller has shifted `byte_operand ','`.
OperandMode Parser::parse_mov_operands_from_direct(std::int32_t direct) {
  const int kind = peek();
  if (is_register(kind)) {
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
    if (warning_checks() && last_expr_.name != nullptr) {
      warnings_->bit_operand(*last_expr_.name, last_expr_.begin);
    }
    shift();
    reduce(3);
    return make_mode(OperandForm::bit_c, 0, direct);
  }
  const std::int32_t source = parse_byte_operand();
  check_direct_source();
  reduce(3);
  // The 8051 encodes MOV direct,direct with the source address first.
  return make_mode(OperandForm::direct_direct, 0, source, direct);
}

///  mov_operands ::= byte_operand TK_BITSEL ',' TK_C
/// Completes the rule after the caller has reduced `byte_operand`.
OperandMode Parser::parse_mov_selected_bit(std::int32_t byte_address, std::size_t byte_at) {
  const int bit = peek_value().number & 7;
  expect(TK_BITSEL);
  expect(',');
  expect(TK_C);
  std::int32_t address = byte_address;
  // The checks run once C has been read, but the fault is in the byte address.
  if (values_final()) address = bit_address_of(byte_address, bit, byte_at);
  reduce(4);
  return make_mode(OperandForm::bit_c, 0, address);
}

///  MOV, ANL, ORL, XRL operands ::= acc_source | direct_dest | carry_source | mov_operands
/// The lookahead picks the class; XRL has no carry_source and only MOV has mov_operands.
OperandMode Parser::parse_data_operands(int mnemonic) {
  const StackCheck check(depth_);
  const bool is_mov = mnemonic == TK_MOV;
  const int kind = peek();
  if (kind == TK_A) {
    const OperandMode mode = parse_acc_source();
    if (mode.form == OperandForm::a_direct) check_direct_source();
    return mode;
  }
  if (kind == TK_C) {
    if (is_mov) return parse_mov_operands();
    if (mnemonic == TK_XRL) syntax_error();
    return parse_carry_source();
  }
  if (is_register(kind) || kind == '@' || kind == TK_DPTR) {
    if (!is_mov) syntax_error();
    return parse_mov_operands();
  }
  const std::size_t direct_at = operand_offset();
  const std::int32_t direct = parse_byte_operand();
  if (is_mov && peek() == TK_BITSEL) {
    return parse_mov_selected_bit(direct, direct_at);
  }
  expect(',');
  if (peek() == TK_A || peek() == '#') {
    return parse_direct_dest(direct);
  }
  if (!is_mov) syntax_error();
  return parse_mov_operands_from_direct(direct);
}

///  bit_branch_operands ::= bit_address ',' rel_target3
OperandMode Parser::parse_bit_branch_operands() {
  const StackCheck check(depth_);
  const std::int32_t bit = parse_bit_address();
  expect(',');
  const std::int32_t offset = parse_rel_target3();
  reduce(3);
  return make_mode(OperandForm::bit_rel, 0, bit, offset);
}

///  djnz_operands ::= register ',' rel_target2
///                  |  byte_operand ',' rel_target3
OperandMode Parser::parse_djnz_operands() {
  const StackCheck check(depth_);
  if (is_register(peek())) {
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

///  cjne_operands ::= TK_A ',' byte_operand ',' rel_target3
///                  |  TK_A ',' '#' byte_operand ',' rel_target3
///                  |  register ',' '#' byte_operand ',' rel_target3
///                  |  '@' indirect_register ',' '#' byte_operand ',' rel_target3
OperandMode Parser::parse_cjne_operands() {
  const StackCheck check(depth_);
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
    check_direct_source();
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

///  inc_dec_operand ::= TK_A | register | byte_operand | '@' indirect_register
OperandMode Parser::parse_inc_dec_operand() {
  const StackCheck check(depth_);
  const int kind = peek();
  if (kind == TK_A) {
    shift();
    reduce(1);
    return make_mode(OperandForm::a);
  }
  if (is_register(kind)) {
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

///  bit_or_acc_operand ::= TK_A | TK_C | bit_address
OperandMode Parser::parse_bit_or_acc_operand() {
  const StackCheck check(depth_);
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
