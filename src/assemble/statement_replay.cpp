// The statement record: what a first pass keeps of each line, and the second pass that writes
// the object and the listing from it (statement_record.h says why that pass reports, writes
// and lists exactly what parsing every line again does).

#include <cstdint>
#include <limits>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "scan/lexer.h"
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

void Parser::record_definition(SymbolEntry& entry, std::int32_t value, SymbolKind kind) {
  line_definition_ = RecordedDefinition{&entry, value, kind};
  line_flags_ |= StatementRecord::defines;
}

void Parser::record_line(std::int32_t count) {
  // An included file, an expansion or a macro's definition reads lines that the record does
  // not hold: from here on the second pass parses again, as it always did.
  const std::string_view source = lexer_.source_text();
  const auto offset = static_cast<std::size_t>(line_text_.data() - source.data());
  if (line_work_ || !macros_.empty() || !frames_.empty() ||
      source.size() > std::numeric_limits<std::uint32_t>::max() ||
      line_text_.size() > std::numeric_limits<std::uint8_t>::max()) {
    recording_ = false;
    emitter_.keep_first_pass_bytes(false);
    return;
  }
  StatementRecord row;
  row.text_offset = static_cast<std::uint32_t>(offset);
  row.text_length = static_cast<std::uint8_t>(line_text_.size());
  row.line = state_.line_number;
  row.address = emitter_.location_counter;
  row.count = count;
  row.flags = line_flags_;
  if (jump_choices_.size() != line_jumps_) row.flags |= StatementRecord::jump;
  if (line_spoilt_ || emitter_.line_bytes_cut()) {
    row.flags |= StatementRecord::reparse;
    record_.cursors.push_back(line_cursor_);
  } else {
    const std::span<const std::uint8_t> bytes = emitter_.line_bytes();
    row.byte_count = static_cast<std::uint16_t>(bytes.size());
    record_.bytes.insert(record_.bytes.end(), bytes.begin(), bytes.end());
    if ((line_flags_ & StatementRecord::defines) != 0) {
      record_.definitions.push_back(line_definition_);
    }
  }
  line_text_ = {};
  record_.lines.push_back(row);
}

bool Parser::statement_record_usable() const {
  if (!recording_ || record_.lines.empty()) return false;
  // The second pass's map of used addresses never finds an overlap on a recorded line: a
  // record whose lines overlap anywhere is not used.
  std::vector<std::uint64_t> used(CodeEmitter::address_count / 64);
  for (const StatementRecord& row : record_.lines) {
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
  conditionals_.rewind();
  checking_ = false;
  recording_ = false;
  emitter_.keep_first_pass_bytes(false);

  const std::string_view source = lexer_.source_text();
  const std::uint8_t* bytes = record_.bytes.data();
  const RecordedDefinition* definition = record_.definitions.data();
  const Lexer::Cursor* cursor = record_.cursors.data();
  bool first = true;
  for (const StatementRecord& row : record_.lines) {
    if ((row.flags & StatementRecord::reparse) != 0) {
      // Read again from where the line begins, as the pass that parses every line would
      // arrive there: the lookahead not yet read, the stack account after the lines above.
      lexer_.seek(*cursor++);
      lookahead_ = no_lookahead;
      depth_ = first ? 1 : 2;
      parse_line_or_recover();
      first = false;
      continue;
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
      define_symbol(*definition->entry, definition->value, definition->kind);
      ++definition;
    }
    for (std::uint16_t i = 0; i < row.byte_count; ++i) emitter_.put_code_byte(*bytes++);
    list_statement(source.substr(row.text_offset, row.text_length),
                   (row.flags & StatementRecord::show_address) != 0);
    emitter_.advance_location(row.count);
    emitter_.clear_line_bytes();
    if ((row.flags & StatementRecord::jump) != 0) ++jumps_replayed_;
    ++lines_from_record_;
  }
}

}  // namespace tarvik
