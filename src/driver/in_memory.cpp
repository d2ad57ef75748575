#include "driver/in_memory.h"

#include <memory>

#include "assemble/assembly.h"
#include "base/text_sink.h"
#include "output/format_registry.h"
#include "output/object_writer.h"

namespace tarvik {
namespace {

/// Passes every call on to the selected writer and notes which addresses received bytes.
class RangeRecorder final : public ObjectWriter {
 public:
  RangeRecorder(ObjectWriter& writer, AssembleResult& result) : writer_(writer), result_(result) {}

  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) override {
    writer_.open(sink, format_name, argument);
  }
  void set_address(std::int32_t address) override {
    address_ = static_cast<std::uint32_t>(address);
    writer_.set_address(address);
  }
  void put_byte(std::int32_t value) override {
    std::vector<ByteRange>& ranges = result_.ranges;
    if (ranges.empty() || ranges.back().start + ranges.back().length != address_) {
      ranges.push_back(ByteRange{address_, 0});
    }
    ++ranges.back().length;
    ++result_.byte_count;
    ++address_;
    writer_.put_byte(value);
  }
  void close() override { writer_.close(); }

 private:
  ObjectWriter& writer_;
  AssembleResult& result_;
  std::uint32_t address_ = 0;
};

}  // namespace

AssembleResult assemble_in_memory(std::string_view source,
                                  const std::optional<std::string>& format_name,
                                  const std::optional<std::string>& format_argument,
                                  bool with_listing) {
  AssembleOptions options;
  options.format_name = format_name;
  options.format_argument = format_argument;
  options.with_listing = with_listing;
  return assemble_in_memory(source, options);
}

AssembleResult assemble_in_memory(std::string_view source, const AssembleOptions& options) {
  const std::optional<std::string>& format_name = options.format_name;
  const std::optional<std::string>& format_argument = options.format_argument;
  const bool with_listing = options.with_listing;
  AssembleResult result;
  TextSink object;
  TextSink listing;
  TextSink diagnostics;
  TextSink symbols;

  const OutputFormat& format = output_formats[select_output_format(format_name, diagnostics)];
  if (format_name && !find_output_format(*format_name)) {
    DiagnosticRecord warning;
    warning.severity = Severity::warning;
    warning.file = options.file_name;
    warning.message =
        "no format \"" + *format_name + "\", using \"" + std::string(format.name) + "\"";
    result.records.push_back(std::move(warning));
  }
  std::unique_ptr<ObjectWriter> format_writer = format.create();
  RangeRecorder writer(*format_writer, result);
  writer.open(object, format_name.value_or(std::string()), format_argument);

  Assembly assembly(source, writer, with_listing ? &listing : nullptr, diagnostics);
  assembly.record_diagnostics(result.records);
  assembly.set_diagnostic_form(options.diagnostic_form, options.file_name);
  assembly.set_source_identity(options.source_identity);
  assembly.set_include_resolver(options.includes);
  if (options.with_symbols) assembly.write_symbols_to(symbols);
  assembly.set_keep_going(
      options.keep_going.value_or(options.diagnostic_form == DiagnosticForm::gnu));
  assembly.set_warnings(options.warnings.value_or(
      options.diagnostic_form == DiagnosticForm::gnu ? WarningMode::on : WarningMode::off));
  assembly.define_symbols(options.definitions);
  result.completed = assembly.run();
  writer.close();

  result.error_count = assembly.state().error_count;
  result.exit_status = result.completed && result.error_count == 0 ? 0 : 1;
  result.object = object.text();
  result.listing = listing.text();
  result.diagnostics = diagnostics.text();
  result.symbols = symbols.text();
  return result;
}

}  // namespace tarvik
