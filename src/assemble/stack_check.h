#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tarvik {

/// Checks the parser's promise that each parse function leaves exactly one new entry (its
/// nonterminal) on the stack account: held for the length of a parse function, it aborts the
/// process when the function returns with any other count. A function left by a fatal
/// diagnostic is not checked, since it unwinds without finishing its rule. Built in with
/// TARVIK_CHECK_STACK_ACCOUNT (debug, sanitizer and fuzzing builds); elsewhere it is empty and
/// costs nothing.
class StackCheck {
 public:
#if TARVIK_CHECK_STACK_ACCOUNT
  explicit StackCheck(const int& depth)
      : depth_(depth), start_(depth), exceptions_(std::uncaught_exceptions()) {}
  StackCheck(const StackCheck&) = delete;
  StackCheck& operator=(const StackCheck&) = delete;
  ~StackCheck() {
    if (std::uncaught_exceptions() == exceptions_ && depth_ != start_ + 1) {
      std::fprintf(stderr, "parser stack account: a parse function left %d entries, not 1\n",
                   depth_ - start_);
      std::abort();
    }
  }

 private:
  const int& depth_;
  int start_;
  int exceptions_;
#else
  explicit constexpr StackCheck(const int&) {}
#endif
};

}  // namespace tarvik
