#include "base/diagnostics.h"

#include "base/text_sink.h"

namespace tarvik {

void Diagnostics::report(Severity severity, std::string_view message) {
  err_.write("line: ");
  err_.put_decimal(state_.line_number);
  err_.write(", ");
  err_.write(message);
  err_.write(".\n");
  err_.flush();
  if (records_ != nullptr) {
    DiagnosticRecord record;
    record.line = state_.line_number;
    record.severity = severity;
    record.message = message;
    records_->push_back(std::move(record));
  }
}

void Diagnostics::fatal(std::string_view message) {
  report(Severity::fatal, message);
  throw FatalError{};
}

void Diagnostics::error(std::string_view message) {
  ++state_.error_count;
  report(Severity::error, message);
}

}  // namespace tarvik
