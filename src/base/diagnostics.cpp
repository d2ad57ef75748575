#include "base/diagnostics.h"

#include <algorithm>

#include "base/source_chars.h"
#include "base/text_sink.h"

namespace tarvik {

namespace {

/// The line being read, told apart from every other: a line of a macro's expansion has the
/// number of its line in the expansion, and the file of the line that called it.
std::string line_key(const RunState& state) {
  std::string key = std::to_string(state.source_file) + ':' + std::to_string(state.line_number);
  key += ':';
  key += state.source_name;
  return key;
}

std::string_view severity_word(Severity severity) {
  // A fatal diagnostic is an error that ends the run; editors know "error" and "warning".
  return severity == Severity::warning ? "warning" : "error";
}

}  // namespace

SourceLineView view_source_line(std::string_view source, std::size_t line_start,
                                std::size_t offset) {
  SourceLineView view;
  line_start = std::min(line_start, source.size());
  std::size_t end = source.find('\n', line_start);
  if (end == std::string_view::npos) end = source.size();
  if (end > line_start && source[end - 1] == '\r') --end;
  view.start = line_start;
  view.length = end - line_start;
  view.column = source_column(line_start, offset);
  return view;
}

int source_column(std::size_t line_start, std::size_t offset) {
  const std::size_t from_start = offset < line_start ? 0 : offset - line_start;
  return static_cast<int>(std::min<std::size_t>(from_start, 1u << 30)) + 1;
}

void write_source_line(TextSink& out, std::string_view source, const SourceLineView& view,
                       int end_column) {
  const std::string_view line = source.substr(std::min(view.start, source.size()), view.length);
  const std::size_t at = static_cast<std::size_t>(view.column - 1);
  std::size_t from = 0;
  std::size_t to = line.size();
  if (line.size() > source_window_bytes) {
    from = at > source_window_bytes / 2 ? at - source_window_bytes / 2 : 0;
    from = std::min(from, line.size() - source_window_bytes);
    to = from + source_window_bytes;
  }
  const std::string_view cut = from > 0 ? "..." : "";
  out.write(cut);
  for (const char c : line.substr(from, to - from)) {
    const auto byte = static_cast<unsigned char>(c);
    out.put((byte < 0x20 && c != '\t') || byte == 0x7F ? '?' : c);
  }
  if (to < line.size()) out.write("...");
  out.put('\n');
  // The caret lines up under the column however the line's tabs are shown.
  for (std::size_t i = 0; i < cut.size(); ++i) out.put(' ');
  for (std::size_t i = from; i < at; ++i) out.put(i < line.size() && line[i] == '\t' ? '\t' : ' ');
  out.put('^');
  // The rest of the range is underlined, as far as the line (and its window) shows it.
  const std::size_t last = std::min({static_cast<std::size_t>(std::max(end_column, 1) - 1),
                                     std::max(line.size(), at + 1), std::max(to, at + 1)});
  for (std::size_t i = at + 1; i < last; ++i) out.put('~');
  out.put('\n');
}

Diagnostics::Showing Diagnostics::showing(Severity severity) {
  if (error_limit_ == 0) return Showing::shown;
  // The second pass reads again a line that had an error in the first, and says nothing new
  // of it; a warning there hides only the same warning again. So a line whose first reading
  // gave a warning alone still reports its errors, and the run fails as the plain form's does.
  const bool warning = severity == Severity::warning;
  if (state_.current_pass == Pass::define) {
    (warning ? first_pass_warning_lines_ : first_pass_error_lines_).insert(line_key(state_));
  } else if ((!first_pass_error_lines_.empty() ||
              (warning && !first_pass_warning_lines_.empty()))) {
    const std::string key = line_key(state_);
    if (first_pass_error_lines_.contains(key) ||
        (warning && first_pass_warning_lines_.contains(key))) {
      // Said already, when the first pass read the line.
      return Showing::repeated;
    }
  }
  if (severity == Severity::warning) return Showing::shown;
  if (errors_shown_ >= error_limit_) {
    ++errors_hidden_;
    return Showing::hidden;
  }
  ++errors_shown_;
  return Showing::shown;
}

void Diagnostics::write_hidden_count() {
  if (errors_hidden_ == 0) return;
  const std::string count = std::to_string(errors_hidden_);
  const std::string message =
      count + (errors_hidden_ == 1 ? " more error" : " more errors") + " not shown";
  if (form_ != DiagnosticForm::gnu) {
    err_.write(message);
    err_.write(".\n");
    err_.flush();
  }
  write_count_note(message, Severity::error);
}

void Diagnostics::write_stopped(int errors) {
  const std::string message = "assembly stopped after " + std::to_string(errors) + " errors";
  if (form_ != DiagnosticForm::gnu) {
    err_.write(message);
    err_.write(".\n");
    err_.flush();
  }
  write_count_note(message, Severity::error);
}

void Diagnostics::write_count_note(std::string_view text, Severity record_severity) {
  if (form_ == DiagnosticForm::gnu) {
    err_.write(file_name_.empty() ? std::string_view("<source>") : std::string_view(file_name_));
    err_.write(": note: ");
    err_.write(text);
    err_.put('\n');
    err_.flush();
  }
  if (records_ != nullptr) {
    DiagnosticRecord record;
    record.file = file_name_;
    record.severity = record_severity;
    record.message = std::string(text);
    records_->push_back(std::move(record));
  }
}

bool Diagnostics::report(Severity severity, std::string_view message,
                         const DiagnosticDetail& detail, std::string_view plain_lead) {
  const Showing show = showing(severity);
  last_repeated_ = show == Showing::repeated;
  if (show != Showing::shown) return !last_repeated_;
  // The editor form and the records say more where the caller knows more, up to their cap;
  // the fatal diagnostic that ends a run is always shown.
  const bool detailed = form_ == DiagnosticForm::gnu || records_ != nullptr;
  const bool shown = detailed && (shown_ < max_shown_diagnostics || severity == Severity::fatal);
  if (shown) ++shown_;
  if (detailed && !shown) ++omitted_;
  SourceLineView place;
  int end_column = 0;
  std::vector<DiagnosticFix> fixes;
  if (shown && position_ != nullptr) {
    const std::string_view source = position_->source_text();
    const bool other_line = detail.line_start != DiagnosticDetail::at_token;
    const std::size_t line_start = other_line ? detail.line_start : position_->line_offset();
    std::size_t offset = detail.offset;
    std::size_t end = detail.end;
    if (offset == DiagnosticDetail::at_token) {
      offset = position_->token_offset();
      if (end == DiagnosticDetail::at_token) end = position_->token_end();
      // A report made once its line has ended (the location counter's, say) points at the
      // line's statement rather than past its end.
      if (other_line || position_->line_ended()) {
        offset = std::min(line_start, source.size());
        while (offset < source.size() && is_blank(source[offset])) ++offset;
        end = other_line ? offset : position_->end_of_token_at(offset);
      }
    } else if (end == DiagnosticDetail::at_token) {
      end = other_line ? offset : position_->end_of_token_at(offset);
    }
    place = view_source_line(source, line_start, offset);
    // A range ends on its own line: a newline token's end is the line feed.
    end = std::clamp(end, offset, std::max(offset, line_start + place.length));
    end_column = source_column(line_start, end);
    for (const DiagnosticDetail::Fix& fix : detail.fixes) {
      fixes.push_back(DiagnosticFix{source_column(line_start, fix.start),
                                    source_column(line_start, std::max(fix.start, fix.end)),
                                    fix.text});
    }
  }
  const std::string_view text = detail.message.empty() ? message : detail.message;
  // A line of an included file is named by that file; the main source's by the run's name.
  const std::string_view file =
      state_.source_name.empty() ? std::string_view(file_name_) : state_.source_name;

  if (form_ == DiagnosticForm::gnu) {
    if (!shown) return true;
    err_.write(file.empty() ? std::string_view("<source>") : file);
    err_.put(':');
    err_.put_decimal(state_.line_number);
    if (place.column > 0) {
      err_.put(':');
      err_.put_decimal(place.column);
    }
    err_.write(": ");
    err_.write(severity_word(severity));
    err_.write(": ");
    err_.write(text);
    if (!detail.hint.empty()) {
      err_.write(": ");
      err_.write(detail.hint);
    }
    err_.put('\n');
    if (place.column > 0) {
      write_source_line(err_, position_->source_text(), place, end_column);
      for (const DiagnosticFix& fix : fixes) write_fix_it(file, fix);
    }
  } else {
    if (!state_.source_name.empty()) {
      err_.write(state_.source_name);
      err_.write(": ");
    }
    err_.write("line: ");
    err_.put_decimal(state_.line_number);
    err_.write(", ");
    if (severity == Severity::warning) err_.write("warning: ");
    err_.write(plain_lead);
    err_.write(message);
    err_.write(".\n");
  }
  err_.flush();
  if (records_ != nullptr && shown) {
    DiagnosticRecord record;
    record.file = file;
    record.line = state_.line_number;
    record.column = place.column;
    record.severity = severity;
    record.message = text;
    record.hint = detail.hint;
    record.end_column = end_column;
    record.fixes = std::move(fixes);
    records_->push_back(std::move(record));
  }
  return true;
}

void Diagnostics::write_fix_it(std::string_view file, const DiagnosticFix& fix) {
  // As GCC writes them for tools: the file, the range [start, end) and the replacement, both
  // as C strings.
  const auto put_c_string = [this](std::string_view text) {
    err_.put('"');
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        err_.put('\\');
        err_.put(c);
      } else if (byte < 0x20 || byte >= 0x7F) {
        err_.put('\\');
        err_.put(static_cast<char>('0' + ((byte >> 6) & 7u)));
        err_.put(static_cast<char>('0' + ((byte >> 3) & 7u)));
        err_.put(static_cast<char>('0' + (byte & 7u)));
      } else {
        err_.put(c);
      }
    }
    err_.put('"');
  };
  err_.write("fix-it:");
  put_c_string(file.empty() ? std::string_view("<source>") : file);
  err_.write(":{");
  err_.put_decimal(state_.line_number);
  err_.put(':');
  err_.put_decimal(fix.column);
  err_.put('-');
  err_.put_decimal(state_.line_number);
  err_.put(':');
  err_.put_decimal(fix.end_column);
  err_.write("}:");
  put_c_string(fix.text);
  err_.put('\n');
}

void Diagnostics::report_omitted() {
  if (omitted_ == 0) return;
  write_count_note(std::to_string(omitted_) + " more diagnostics are not shown", Severity::warning);
  omitted_ = 0;
}

void Diagnostics::fatal(std::string_view message, const DiagnosticDetail& detail) {
  report(Severity::fatal, message, detail);
  throw FatalError{};
}

void Diagnostics::error(std::string_view message, const DiagnosticDetail& detail) {
  if (report(Severity::error, message, detail)) ++state_.error_count;
}

void Diagnostics::warning(std::string_view message, const DiagnosticDetail& detail, bool as_error) {
  if (as_error) {
    if (report(Severity::error, message, detail, "error: ")) ++state_.error_count;
  } else {
    report(Severity::warning, message, detail);
  }
}

void Diagnostics::warning(std::string_view message, const DiagnosticDetail& detail) {
  report(Severity::warning, message, detail);
}

}  // namespace tarvik
