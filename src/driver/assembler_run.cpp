/*
 * Looks up an output format and carries out one assembly run. A run opens the object writer, joins
 * it with the caller's sinks in an Assembly, applies the options and drives the passes. The
 * options go in before run(), since they shape what it reads, defines and reports.
 */
#include "driver/assembler_run.h"

#include "assemble/assembly.h"
#include "base/text_sink.h"
#include "output/object_writer.h"

namespace tarvik {

const OutputFormat& choose_output_format(const std::optional<std::string>& format_name,
                                         TextSink& diagnostics,
                                         std::vector<DiagnosticRecord>* records,
                                         std::string_view file_name) {
  const OutputFormat& format = output_formats[select_output_format(format_name, diagnostics)];
  // The lookup is repeated because a row number alone cannot tell a request for row 0 from an
  // unknown name.
  if (records != nullptr && format_name && !find_output_format(*format_name)) {
    DiagnosticRecord warning;
    warning.severity = Severity::warning;
    warning.file = file_name;
    warning.message =
        "no format \"" + *format_name + "\", using \"" + std::string(format.name) + "\"";
    records->push_back(std::move(warning));
  }
  return format;
}

RunOutcome run_assembler(std::string_view source, const RunOptions& options, ObjectWriter& writer,
                         const RunSinks& sinks,
                         const std::function<void(int pass)>& announce_pass) {
  writer.open(sinks.object, options.format_name.value_or(std::string()), options.format_argument);
  Assembly assembly(source, writer, sinks.listing, sinks.diagnostics);
  if (sinks.records != nullptr) assembly.record_diagnostics(*sinks.records);
  assembly.set_diagnostic_form(options.diagnostic_form, options.file_name);
  assembly.set_source_identity(options.source_identity);
  assembly.set_include_resolver(options.includes);
  assembly.set_syntax(options.syntax);
  if (sinks.symbols != nullptr) assembly.write_symbols_to(*sinks.symbols);
  // The form only supplies defaults: with the gnu form an unset keep_going becomes true, while one
  // set to false stays false.
  const bool editor_form = options.diagnostic_form == DiagnosticForm::gnu;
  assembly.set_keep_going(options.keep_going.value_or(editor_form));
  assembly.set_warnings(
      options.warnings.value_or(editor_form ? WarningMode::on : WarningMode::off));
  assembly.define_symbols(options.definitions);
  RunOutcome outcome;
  outcome.completed = assembly.run(announce_pass);
  outcome.error_count = assembly.state().error_count;
  // Reached also when run() returns false, so an incomplete run still closes the writer; an
  // exception leaving run() skips this.
  writer.close();
  return outcome;
}

}  // namespace tarvik
