/*
 * Turns the name of an include file into its derivative's register list: a linear search of
 * device_files gives an index into derivatives, whose mask then selects rows of device_registers.
 */
#include "scan/device_registers.h"

#include <cstddef>

#include "scan/device_register_tables.h"
#include "scan/name_hash.h"

namespace tarvik {

std::optional<DeviceDefinitions> device_definitions(std::string_view file_name) {
  using namespace device_tables;
  // The file's own name, without the directories before it.
  const std::size_t slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  for (const DeviceFile& file : device_files) {
    if (!same_name_nocase(file.name, file_name)) continue;
    const Derivative& derivative = derivatives[file.derivative];
    DeviceDefinitions definitions;
    definitions.device = derivative.name;
    for (std::size_t i = 0; i < device_registers.size(); ++i) {
      const char digit = derivative.mask[i / 4];
      const unsigned bits = static_cast<unsigned>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
      // Row 7 is bit 3 of digit 1, so an '8' there keeps B and drops rows 4 to 6.
      if ((bits >> (i % 4)) & 1u) definitions.registers.push_back(device_registers[i]);
    }
    return definitions;
  }
  return std::nullopt;
}

}  // namespace tarvik
