#pragma once

#include <cstddef>
#include <cstdint>

#include "base/diagnostics.h"

namespace tarvik {

class Diagnostics;

/// 0..255, or a negative value down to -127.
bool in_byte_range(std::int32_t value);
/// 0..65535, or a negative value down to -32767.
bool in_word_range(std::int32_t value);
/// The 8051 bit address of bit `bit` (0..7) of byte address `byte_address`, with the counted
/// errors for a value beyond 8 bits and for a byte that is not bit-addressable; `offset` is
/// where the byte address stands in the source.
std::int32_t compose_bit_address(std::int32_t byte_address, int bit, Diagnostics& diag,
                                 std::size_t offset = DiagnosticDetail::at_token);
/// Whether compose_bit_address reports nothing for `byte_address` and `bit`.
bool composes_bit_address(std::int32_t byte_address);

}  // namespace tarvik
