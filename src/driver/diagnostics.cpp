/*
 * Formats numbered error lines, flushes each at once, and then either ends the run by exception or
 * counts the error and returns.
 */
#include "driver/diagnostics.h"

#include "output/text_sink.h"

namespace tarvik {

void Diagnostics::write_line(std::string_view message) {
  err_.write("line: ");
  err_.put_decimal(state_.line_number);
  err_.write(", ");
  err_.write(message);
  err_.write(".\n");
  err_.flush();
}

// Leaves error_count unchanged, so a zero count alone does not mean success.
void Diagnostics::diag_fatal(std::string_view message) {
  write_line(message);
  throw FatalError{};
}

void Diagnostics::diag_error(std::string_view message) {
  ++state_.error_count;
  write_line(message);
}

}  // namespace tarvik
