/*
 * Runs the assembler with its outputs held in memory, then copies their texts and the outcome into
 * one result. The chosen format's writer is wrapped in a recorder, so ranges and byte count build
 * up in the result while the object text is produced. The sinks are read after the run returns.
 */
#include "driver/in_memory.h"

#include <memory>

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
  // The recorder offers no room of its own, so take_byte and take_bytes bring each byte here;
  // bytes stored in offered room would go uncounted.
  void put_byte(std::int32_t value) override {
    std::vector<ByteRange>& ranges = result_.ranges;
    // Bytes at 0, 1 and 16 give the ranges {0, 2} and {16, 1}. Only the last range is compared, so
    // a return to an earlier address starts a new one.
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
  AssembleResult result;
  TextSink object;
  TextSink listing;
  TextSink diagnostics;
  TextSink symbols;

  // Chosen before the run with the same sink and records, so what the choice reports comes ahead
  // of the run's own diagnostics.
  const OutputFormat& format =
      choose_output_format(options.format_name, diagnostics, &result.records, options.file_name);
  std::unique_ptr<ObjectWriter> format_writer = format.create();
  RangeRecorder writer(*format_writer, result);
  const RunSinks sinks{object, diagnostics, options.with_listing ? &listing : nullptr,
                       options.with_symbols ? &symbols : nullptr, &result.records};
  const RunOutcome outcome = run_assembler(source, options, writer, sinks);

  result.completed = outcome.completed;
  result.error_count = outcome.error_count;
  // A run that completes with two counted errors still gives 1.
  result.exit_status = result.completed && result.error_count == 0 ? 0 : 1;
  result.object = object.text();
  result.listing = listing.text();
  result.diagnostics = diagnostics.text();
  result.symbols = symbols.text();
  return result;
}

}  // namespace tarvik
