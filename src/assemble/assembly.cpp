#include "assemble/assembly.h"

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "driver/diagnostics.h"
#include "listing/listing_writer.h"
#include "output/format_registry.h"
#include "output/object_writer.h"
#include "output/text_sink.h"
#include "scan/lexer.h"
#include "scan/symbol_table.h"

namespace tarvik {

Assembly::Assembly(std::string_view source, ObjectWriter& writer, TextSink* listing,
                   TextSink& diagnostics)
    : source_(source), writer_(writer), listing_(listing), diagnostics_(diagnostics) {}

bool Assembly::run(const std::function<void(int pass)>& announce_pass) {
  state_ = RunState{};
  state_.listing_enabled = listing_ != nullptr;
  Diagnostics diag(state_, diagnostics_);
  SymbolTable symbols;
  symbols.load_predefined_symbols();
  Lexer lexer(source_, state_, diag, symbols);
  CodeEmitter emitter(state_, diag, writer_);
  std::optional<ListingWriter> listing;
  if (listing_ != nullptr) listing.emplace(*listing_);
  Parser parser(state_, diag, lexer, emitter, listing ? &*listing : nullptr);

  try {
    if (announce_pass) announce_pass(1);
    parser.parse_source();
    if (state_.error_count != 0) return false;

    lexer.rewind();
    state_.current_pass = 1;
    state_.line_number = 1;
    emitter.location_counter = 0x2000;
    emitter.output_set_address(0x2000);
    if (announce_pass) announce_pass(2);
    parser.parse_source();
  } catch (const FatalError&) {
    return false;
  }
  return true;
}

AssembleResult assemble_in_memory(std::string_view source,
                                  const std::optional<std::string>& format_name,
                                  const std::optional<std::string>& format_argument,
                                  bool with_listing) {
  AssembleResult result;
  TextSink object;
  TextSink listing;
  TextSink diagnostics;

  const OutputFormat& format = output_formats[select_output_format(format_name, diagnostics)];
  std::unique_ptr<ObjectWriter> writer = format.create();
  writer->open(object, format_name.value_or(std::string()), format_argument);

  Assembly assembly(source, *writer, with_listing ? &listing : nullptr, diagnostics);
  result.completed = assembly.run();
  writer->close();

  result.error_count = assembly.state().error_count;
  result.exit_status = result.completed && result.error_count == 0 ? 0 : 1;
  result.object = object.text();
  result.listing = listing.text();
  result.diagnostics = diagnostics.text();
  return result;
}

}  // namespace tarvik
