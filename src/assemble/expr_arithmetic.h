#pragma once

#include <cstdint>
#include <limits>

namespace tarvik {

/// The value of `left op right` for a binary operator kind of the parser ('>' and '<' stand
/// for the shifts), on 32-bit numbers that wrap: a shift takes its count modulo 32 and '>'
/// copies the sign bit in; a division or remainder by 0 gives 0, and the most negative number
/// divided by -1 stays itself (remainder 0).
constexpr std::uint32_t binary_value(int op, std::uint32_t a, std::uint32_t b) {
  const auto left = static_cast<std::int32_t>(a);
  const auto right = static_cast<std::int32_t>(b);
  const std::uint32_t count = b & 31u;
  switch (op) {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    case '/':
    case '%':
      if (right == 0) return 0;
      if (left == std::numeric_limits<std::int32_t>::min() && right == -1) {
        return op == '/' ? a : 0u;
      }
      return static_cast<std::uint32_t>(op == '/' ? left / right : left % right);
    case '|':
      return a | b;
    case '&':
      return a & b;
    case '>':
      return left < 0 ? ~(~a >> count) : a >> count;
    case '<':
      return a << count;
    default:
      return 0;
  }
}

}  // namespace tarvik
