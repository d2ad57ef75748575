#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

/// One special function register or named bit of a derivative.
struct DeviceRegister {
  std::string_view name;
  bool is_bit;  ///< A bit address; otherwise a byte address of the SFR space.
  std::uint8_t address;
};

/// The registers that a vendor include file (REG52.INC, AT89X52.INC, 89S8253.MCU, ...)
/// defines for its derivative.
struct DeviceDefinitions {
  std::string_view device;
  std::vector<DeviceRegister> registers;
};

/// The built-in definitions for an include file of that name (its directories ignored, letter
/// case too), or none when it names no well-known derivative.
std::optional<DeviceDefinitions> device_definitions(std::string_view file_name);

}  // namespace tarvik
