// The statement record: what a first pass keeps of each line, and the second pass that writes
// the object and the listing from it (statement_record.h says why that pass reports, writes
// and lists exactly what parsing every line again does).

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "scan/lexer.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace tarvik {

void Parser::value_error(std::string_view message, const DiagnosticDetail& detail) {
  if (state_.current_pass == Pass::emit) {
    diag_.error(message, detail);
  } else {
    spoil_line();
  }
}

std::int32_t Parser::bit_address_of(std::int32_t base, int bit, std::size_t at) {
  // The first pass composes only what the second would compose without a report.
  if (state_.current_pass != Pass::emit && !composes_bit_address(base)) {
    spoil_line();
    return base;
  }
  return compose_bit_address(base, bit, diag_, at);
}

void Parser::stop_recording() {
  recording_ = false;
  emitter_.keep_first_pass_bytes(false);
  refresh_values_final();
}

bool Parser::claim_unknown_name(std::size_t operands_before, OperandFixup::Kind kind) {
  if (state_.current_pass == Pass::emit || line_spoilt_ || operands_read_ != operands_before + 1 ||
      line_fixups_.size() >= max_fixups) {
    return false;
  }
  line_unknowns_ = 0;
  refresh_values_final();
  line_fixups_.push_back(OperandFixup{last_unknown_, OperandFixup::at_end, kind});
  return true;
}

bool Parser::apply_fixups(const StatementRecord& row, std::span<std::uint8_t> bytes,
                          std::size_t& next_fixup) const {
  bool applied = true;
  for (std::uint8_t i = 0; i < row.fixup_count; ++i) {
    const OperandFixup& fixup = record_.fixups[next_fixup++];
    if (!applied || !fixup.name->defined()) {
      applied = false;
      continue;
    }
    const std::int32_t value = fixup.name->value;
    const auto target = static_cast<std::uint32_t>(value);
    const std::size_t at = fixup.position;
    const auto counter = static_cast<std::uint32_t>(emitter_.location_counter);
    switch (fixup.kind) {
      case OperandFixup::Kind::relative2:
      case OperandFixup::Kind::relative3: {
        // relative_offset's arithmetic and range.
        const std::uint32_t length = fixup.kind == OperandFixup::Kind::relative2 ? 2u : 3u;
        const auto offset = static_cast<std::int32_t>(target - (counter + length));
        if (offset < -128 || offset > 127) applied = false;
        bytes[at] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset) & 0xFFu);
        break;
      }
      case OperandFixup::Kind::page:
        // parse_page_target's checks; the opcode's page bits are bits 7..5.
        if (!in_word_range(value) || ((target ^ (counter + 2u)) & ~std::uint32_t{0x7FF}) != 0) {
          applied = false;
        }
        bytes[at] = static_cast<std::uint8_t>((bytes[at] & 0x1Fu) | (((target >> 8) & 7u) << 5));
        bytes[at + 1] = static_cast<std::uint8_t>(target & 0xFFu);
        break;
      case OperandFixup::Kind::word:
        // parse_word_operand's and parse_long_target's check.
        if (!in_word_range(value)) applied = false;
        bytes[at] = static_cast<std::uint8_t>((target >> 8) & 0xFFu);
        bytes[at + 1] = static_cast<std::uint8_t>(target & 0xFFu);
        break;
    }
  }
  return applied;
}

void Parser::record_definition(SymbolEntry& entry, std::int32_t value, SymbolKind kind) {
  line_definition_ = RecordedDefinition{&entry, value, kind};
  line_flags_ |= StatementRecord::defines;
}

void Parser::record_intel_definition(SymbolEntry& name, std::int32_t value, SymbolKind kind) {
  // A predefined register declared again with another value has the new value from here on
  // in the first pass, but in the second already above this line, where no line sets it
  // again; declared with its own value (as a program written for another register file does),
  // it reads the same everywhere. A SET name set before is set again by the second pass
  // where each of its lines stands.
  if (name.defined() && name.kind != SymbolKind::flag && name.value != value) {
    stop_recording();
    return;
  }
  record_definition(name, value, kind);
}

void Parser::record_line(std::int32_t count) {
  // An expansion or a macro's definition reads lines that the record does not hold: from here
  // on the second pass parses again, as it always did. An included file's lines are rows.
  if (line_work_ || !macros_.empty() || !frames_.empty()) [[unlikely]] {
    const bool includes = line_work_ && pending_include_ != nullptr;
    const bool parsed_again =
        line_spoilt_ || line_unknowns_ != 0 || !line_fixups_.empty() || emitter_.line_bytes_cut();
    // The .include line, parsed again, would open its file a second time.
    if ((line_work_ && !includes) || !macros_.empty() || !reading_files() ||
        (parsed_again && includes)) {
      stop_recording();
      return;
    }
  }
  StatementRecord row;
  if (!start_row(line_text_, row)) return;
  row.count = count;
  row.flags = line_flags_;
  if (jump_choices_.size() != line_jumps_) row.flags |= StatementRecord::jump;
  const std::span<const std::uint8_t> bytes = emitter_.line_bytes();
  if (line_spoilt_ || line_unknowns_ != 0 || emitter_.line_bytes_cut() ||
      !place_fixups(bytes.size())) {
    row.flags |= StatementRecord::reparse;
    record_.cursors.push_back(line_cursor_);
  } else {
    if (!line_fixups_.empty()) {
      // A fixup that fails its check, or whose name stays undefined, is parsed again.
      row.flags |= StatementRecord::fixups;
      row.fixup_count = static_cast<std::uint8_t>(line_fixups_.size());
      for (const OperandFixup& fixup : line_fixups_) record_.fixups.push_back(fixup);
      record_.cursors.push_back(line_cursor_);
    }
    row.byte_count = static_cast<std::uint16_t>(bytes.size());
    record_.bytes.insert(record_.bytes.end(), bytes.begin(), bytes.end());
    if ((line_flags_ & StatementRecord::defines) != 0) {
      record_.definitions.push_back(line_definition_);
    }
  }
  line_text_ = {};
  record_.lines.push_back(row);
}

bool Parser::start_row(std::string_view text, StatementRecord& row) {
  // The row's text is a place in the file being read, which a row's fields must hold.
  const std::string_view source = lexer_.source_text();
  if (source.size() > std::numeric_limits<std::uint32_t>::max() ||
      text.size() > std::numeric_limits<std::uint8_t>::max()) {
    stop_recording();
    return false;
  }
  row.file = state_.source_file;
  row.text_offset = static_cast<std::uint32_t>(text.data() - source.data());
  row.text_length = static_cast<std::uint8_t>(text.size());
  row.line = state_.line_number;
  row.address = emitter_.location_counter;
  return true;
}

void Parser::record_passed_over_line(std::string_view text) {
  if (!reading_files()) {
    stop_recording();
    return;
  }
  StatementRecord row;
  if (start_row(text, row)) record_.lines.push_back(row);
}

bool Parser::place_fixups(std::size_t byte_count) {
  for (OperandFixup& fixup : line_fixups_) {
    // The targets end their instructions: a relative offset is the last byte, a page
    // address and a word the last two.
    const std::size_t width =
        fixup.kind == OperandFixup::Kind::relative2 || fixup.kind == OperandFixup::Kind::relative3
            ? 1
            : 2;
    if (fixup.position == OperandFixup::at_end) {
      if (byte_count < width) return false;
      fixup.position = static_cast<std::uint16_t>(byte_count - width);
    }
    if (fixup.position + width > byte_count) return false;
  }
  return true;
}

bool Parser::statement_record_usable() const {
  if (!recording_ || record_.lines.size() == 0) return false;
  // The second pass's map of used addresses never finds an overlap on a recorded line: a
  // record whose lines overlap anywhere is not used.
  std::vector<std::uint64_t> used(CodeEmitter::address_count / 64);
  for (std::size_t i = 0; i < record_.lines.size(); ++i) {
    const StatementRecord& row = record_.lines[i];
    if (CodeEmitter::overlaps(used, row.address, row.count)) return false;
  }
  return true;
}

void Parser::replay_statement_record() {
  // Where parse_source leaves the parser at the start of a pass; the syntax's operator levels
  // stay the first pass's.
  jumps_replayed_ = 0;
  macros_.start_pass(state_.current_pass);
  frames_.clear();
  in_place_frames_ = 0;
  conditionals_.rewind();
  checking_ = false;
  recording_ = false;
  emitter_.keep_first_pass_bytes(false);
  refresh_values_final();
  if (state_.syntax == Syntax::intel) start_intel_pass();
  // The record's lines lie apart (statement_record_usable). A run that ends at its first
  // fatal error places every line of this pass where the first pass placed it, so that no
  // overlap is left to find; one that goes on after it may place the lines after it
  // elsewhere, and keeps the map.
  if (!recover_) emitter_.check_overlaps(false);

  const std::string_view source = lexer_.source_text();
  const std::uint8_t* next_byte = record_.bytes.data();
  std::size_t next_definition = 0;
  std::size_t next_fixup = 0;
  std::array<std::uint8_t, CodeEmitter::line_bytes_capacity> fixed{};
  std::size_t next_cursor = 0;
  bool first = true;
  for (std::size_t i = 0; i < record_.lines.size(); ++i) {
    const StatementRecord& row = record_.lines[i];
    // The file that defines a name on the line, and that the diagnostics of a line parsed
    // again name.
    state_.source_file = row.file;
    state_.source_name =
        row.file == 0 ? std::string_view() : std::string_view(files_.file(row.file).name);
    if ((row.flags & StatementRecord::reparse) != 0) {
      // Read again from where the line begins, as the pass that parses every line would
      // arrive there: the lookahead not yet read, the stack account after the lines above.
      lexer_.seek(record_.cursors[next_cursor++]);
      lookahead_ = no_lookahead;
      depth_ = first ? 1 : 2;
      parse_any_line_or_recover();
      first = false;
      continue;
    }
    if ((row.flags & StatementRecord::fixups) != 0) {
      const Lexer::Cursor& line_start = record_.cursors[next_cursor++];
      std::copy_n(next_byte, row.byte_count, fixed.begin());
      if (!apply_fixups(row, std::span<std::uint8_t>(fixed.data(), row.byte_count), next_fixup)) {
        next_byte += row.byte_count;
        lexer_.seek(line_start);
        lookahead_ = no_lookahead;
        depth_ = first ? 1 : 2;
        parse_any_line_or_recover();
        first = false;
        continue;
      }
    }
    first = false;
    state_.line_number = row.line;
    if ((row.flags & StatementRecord::origin) != 0) {
      emitter_.location_counter = row.address;
      emitter_.clear_line_bytes();
      emitter_.set_object_address(row.address);
    }
    if ((row.flags & StatementRecord::skip) != 0) {
      emitter_.set_object_address(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(emitter_.location_counter) +
                                    static_cast<std::uint32_t>(row.count)));
    }
    if ((row.flags & StatementRecord::defines) != 0) {
      const RecordedDefinition& definition = record_.definitions[next_definition++];
      define_symbol(*definition.entry, definition.value, definition.kind);
    }
    const std::uint8_t* bytes =
        (row.flags & StatementRecord::fixups) != 0 ? fixed.data() : next_byte;
    for (std::uint16_t k = 0; k < row.byte_count; ++k) emitter_.put_code_byte(bytes[k]);
    next_byte += row.byte_count;
    const std::string_view text = row.file == 0 ? source : files_.file(row.file).text;
    list_statement(text.substr(row.text_offset, row.text_length),
                   (row.flags & StatementRecord::show_address) != 0);
    emitter_.advance_location(row.count);
    emitter_.clear_line_bytes();
    if ((row.flags & StatementRecord::jump) != 0) ++jumps_replayed_;
    ++lines_from_record_;
  }
}

}  // namespace tarvik
