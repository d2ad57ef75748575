#include "assemble/warnings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "assemble/expr_arithmetic.h"
#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "base/text_sink.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

// The predefined names that stand for a whole byte (the others name one bit): used as a bit,
// such a name means the bit whose address is the byte's.
constexpr std::array<std::string_view, 26> byte_registers = {
    "ACC",  "B",    "DPH", "DPL",    "IE",     "IP",   "P0",   "P1",  "P2",
    "P3",   "PCON", "PSW", "RCAP2H", "RCAP2L", "SBUF", "SCON", "SP",  "T2CON",
    "TCON", "TH0",  "TH1", "TH2",    "TL0",    "TL1",  "TL2",  "TMOD"};

bool is_byte_register(std::string_view name) {
  return std::any_of(byte_registers.begin(), byte_registers.end(),
                     [name](std::string_view r) { return compare_nocase(r, name) == 0; });
}

// The byte register at `address` whose bits have addresses of their own, or empty.
std::string_view bit_addressable_register(std::uint32_t address) {
  for (const PredefinedSymbol& symbol : predefined_symbols) {
    if (static_cast<std::uint32_t>(symbol.value) == address && (address & 7u) == 0 &&
        is_byte_register(symbol.name)) {
      return symbol.name;
    }
  }
  return {};
}

std::string hex_byte(std::uint32_t value) {
  std::string text = (value & 0xFFu) >= 0xA0u ? "0" : "";
  text += hex_digits_upper[(value >> 4) & 0xFu];
  text += hex_digits_upper[value & 0xFu];
  return text + "h";
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// The text from `begin` to `end`, its blanks run together.
std::string written(std::string_view source, std::size_t begin, std::size_t end) {
  begin = std::min(begin, source.size());
  end = std::clamp(end, begin, source.size());
  std::string text;
  bool blank = false;
  for (const char c : source.substr(begin, end - begin)) {
    if (is_blank(c)) {
      blank = !text.empty();
      continue;
    }
    if (blank) text.push_back(' ');
    blank = false;
    text.push_back(c);
  }
  return text;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// ---- the grouping of an expression under two sets of precedences ----

// Binding levels of the binary operators: larger binds more tightly. An operand of unary
// minus takes the operators from `negate_operand` on.
struct Precedences {
  int shift;
  int bitwise_and;
  int bitwise_or;
  int multiplicative;
  int additive;
  int negate_operand;

  int level(int op) const {
    switch (op) {
      case '>':
      case '<':
        return shift;
      case '&':
        return bitwise_and;
      case '|':
        return bitwise_or;
      case '*':
      case '/':
      case '%':
        return multiplicative;
      default:
        return additive;
    }
  }
};

// This language: the shifts bind most tightly, then '|' and '&' alike, then unary minus,
// then the multiplicative and the additive operators.
constexpr Precedences own_precedences{5, 4, 4, 2, 1, 4};
// C: unary minus first, then * / %, + -, the shifts, '&', and '|' last.
constexpr Precedences c_precedences{8, 7, 5, 10, 9, 11};

struct Node {
  ExprPiece::Kind kind;
  std::size_t piece;  // operand: its piece; binary: the operator's piece
  int left = -1;
  int right = -1;
};

// Rebuilds the tree of `pieces` by precedence climbing, as a parser with these levels would.
class TreeBuilder {
 public:
  TreeBuilder(std::span<const ExprPiece> pieces, const Precedences& levels)
      : pieces_(pieces), levels_(levels) {}

  std::optional<int> build() {
    const int root = binary(0);
    if (!well_formed_ || next_ != pieces_.size()) return std::nullopt;
    return root;
  }
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  int add(Node node) {
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size() - 1);
  }
  int unary() {
    if (next_ >= pieces_.size()) {
      well_formed_ = false;
      return -1;
    }
    const std::size_t at = next_++;
    switch (pieces_[at].kind) {
      case ExprPiece::Kind::negate: {
        const int operand = binary(levels_.negate_operand);
        return add(Node{ExprPiece::Kind::negate, at, operand, -1});
      }
      case ExprPiece::Kind::operand:
        return add(Node{ExprPiece::Kind::operand, at, -1, -1});
      case ExprPiece::Kind::binary:
        break;
    }
    well_formed_ = false;
    return -1;
  }
  int binary(int min_level) {
    int left = unary();
    while (well_formed_ && next_ < pieces_.size() &&
           pieces_[next_].kind == ExprPiece::Kind::binary) {
      const int level = levels_.level(pieces_[next_].op);
      if (level < min_level) break;
      const std::size_t at = next_++;
      const int right = binary(level + 1);
      left = add(Node{ExprPiece::Kind::binary, at, left, right});
    }
    return left;
  }

  std::span<const ExprPiece> pieces_;
  const Precedences& levels_;
  std::vector<Node> nodes_;
  std::size_t next_ = 0;
  bool well_formed_ = true;
};

struct Tree {
  std::span<const ExprPiece> pieces;
  std::vector<Node> nodes;
  int root = -1;

  // Nothing when a division by zero stands in it, whose value means nothing.
  std::optional<std::uint32_t> value(int index) const {
    if (index < 0) return std::nullopt;
    const Node& node = nodes[static_cast<std::size_t>(index)];
    const ExprPiece& piece = pieces[node.piece];
    switch (node.kind) {
      case ExprPiece::Kind::operand:
        return static_cast<std::uint32_t>(piece.value);
      case ExprPiece::Kind::negate: {
        const std::optional<std::uint32_t> operand = value(node.left);
        if (!operand) return std::nullopt;
        return 0u - *operand;
      }
      case ExprPiece::Kind::binary:
        break;
    }
    const std::optional<std::uint32_t> left = value(node.left);
    const std::optional<std::uint32_t> right = value(node.right);
    if (!left || !right) return std::nullopt;
    if ((piece.op == '/' || piece.op == '%') && *right == 0) return std::nullopt;
    return binary_value(piece.op, *left, *right);
  }

  // The tree written with the parentheses that show its grouping.
  std::string text(std::string_view source, int index, bool operand_of_binary) const {
    if (index < 0) return std::string();
    const Node& node = nodes[static_cast<std::size_t>(index)];
    const ExprPiece& piece = pieces[node.piece];
    std::string result;
    switch (node.kind) {
      case ExprPiece::Kind::operand:
        return written(source, piece.begin, piece.end);
      case ExprPiece::Kind::negate: {
        const bool simple =
            nodes[static_cast<std::size_t>(node.left)].kind == ExprPiece::Kind::operand;
        const std::string operand = text(source, node.left, false);
        result = simple ? "-" + operand : "-(" + operand + ")";
        break;
      }
      case ExprPiece::Kind::binary: {
        const std::string op = piece.op == '>'   ? std::string(">>")
                               : piece.op == '<' ? std::string("<<")
                                                 : std::string(1, static_cast<char>(piece.op));
        result = text(source, node.left, true) + " " + op + " " + text(source, node.right, true);
        break;
      }
    }
    return operand_of_binary ? "(" + result + ")" : result;
  }
};

std::optional<Tree> tree_of(std::span<const ExprPiece> pieces, const Precedences& levels) {
  TreeBuilder builder(pieces, levels);
  const std::optional<int> root = builder.build();
  if (!root) return std::nullopt;
  return Tree{pieces, builder.nodes(), *root};
}

std::string signed_text(std::uint32_t value) {
  return std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace

void Warnings::report(std::string_view message, std::string_view hint, std::size_t offset,
                      std::size_t end) {
  DiagnosticDetail detail;
  detail.offset = offset;
  detail.end = end;
  detail.hint = std::string(hint);
  diag_.warning(message, detail, mode_ == WarningMode::errors);
}

void Warnings::line_done(bool statement, std::size_t bytes) {
  // An Intel-style program starts at 0, and its END ends it.
  if (!active() || state_.syntax != Syntax::standard) return;
  // The line is over: the report points at its statement.
  if (end_seen_ && statement && !end_reported_) {
    end_reported_ = true;
    report("this line follows .end and is assembled all the same",
           ".end ends nothing here: remove the lines after it, or the .end",
           DiagnosticDetail::at_token);
  }
  if (end_pending_) {
    end_pending_ = false;
    end_seen_ = true;
  }
  if (bytes > 0 && !origin_set_ && !origin_reported_) {
    origin_reported_ = true;
    report("no .org before the first byte, so the code starts at 2000h",
           "the 8051 starts at 0 after reset: write '.org 0' above the first instruction",
           DiagnosticDetail::at_token);
  }
}

void Warnings::number(std::string_view source, std::size_t begin, std::size_t end,
                      std::int32_t value) {
  // An Intel-style number is decimal unless its suffix says otherwise.
  if (!active() || state_.syntax != Syntax::standard) return;
  const std::string text = written(source, begin, end);
  // 00 to 07 mean the same in either base.
  if (text.size() < 2 || text[0] != '0' || !all_digits(text) || value < 8) return;
  const std::string decimal = text.substr(text.find_first_not_of('0'));
  report(quoted(text) + " is octal " + std::to_string(value) + ", not decimal " + decimal,
         "a number that begins with 0 is octal: leave the 0 out for decimal, or write '" + decimal +
             "o' to show that it is octal",
         begin);
}

void Warnings::bit_operand(const SymbolEntry& name, std::size_t offset) {
  if (!active() || name.kind != SymbolKind::predefined || !is_byte_register(name.name)) return;
  const auto address = static_cast<std::uint32_t>(name.value) & 0xFFu;
  const std::string_view owner = bit_addressable_register(address & 0xF8u);
  const std::string bit =
      owner.empty() ? hex_byte(address) : std::string(owner) + "." + std::to_string(address & 7u);
  const std::string message = quoted(name.name) + " is a byte register, so this bit is " +
                              hex_byte(address) + (owner.empty() ? "" : ", which is " + bit);
  if ((address & 7u) == 0) {
    report(message,
           "a bit of " + std::string(name.name) + " is selected with .0 to .7, as in '" +
               std::string(name.name) + ".0'",
           offset);
  } else {
    report(message,
           std::string(name.name) +
               " has no bits of its own: a bit is a byte and .0 to .7, as in 'P1.0', or a bit "
               "name",
           offset);
  }
}

void Warnings::direct_source(std::string_view source, const ExprPiece& piece) {
  if (!active() || !piece.number) return;
  const std::string text = written(source, piece.begin, piece.end);
  // A plain decimal number, as a count or a constant is written; addresses are mostly
  // written in hexadecimal or by name. An octal one is reported as such.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return;
  report(quoted(text) + " without '#' is the byte at address " + text + ", not the number " + text,
         "write '#" + text + "' for the number", piece.begin);
}

void Warnings::expression(std::string_view source, std::span<const ExprPiece> pieces,
                          std::int32_t value) {
  if (!active() || pieces.size() < 4 || state_.syntax != Syntax::standard) return;
  // The relations, the logical operators and the prefix operators have no counterpart here.
  const auto judged = [](const ExprPiece& piece) {
    return piece.kind != ExprPiece::Kind::binary ||
           (piece.op > 0 && piece.op < 128 &&
            std::string_view("+-*/%|&<>").find(static_cast<char>(piece.op)) !=
                std::string_view::npos);
  };
  if (!std::all_of(pieces.begin(), pieces.end(), judged)) return;
  const std::optional<Tree> own = tree_of(pieces, own_precedences);
  const std::optional<Tree> c = tree_of(pieces, c_precedences);
  if (!own || !c) return;
  const std::optional<std::uint32_t> own_value = own->value(own->root);
  const std::optional<std::uint32_t> c_value = c->value(c->root);
  // The parser's value is the reference; a tree that disagrees with it was not rebuilt
  // faithfully, and says nothing.
  if (!own_value || !c_value || *own_value != static_cast<std::uint32_t>(value) ||
      *own_value == *c_value) {
    return;
  }
  const std::string own_text = own->text(source, own->root, false);
  const std::string c_text = c->text(source, c->root, false);
  const std::string as_written = written(source, pieces.front().begin, pieces.back().end);
  report(quoted(as_written) + " is " + own_text + " = " + signed_text(*own_value) +
             " here, where C reads " + c_text + " = " + signed_text(*c_value),
         "write the parentheses: '" + own_text + "' or '" + c_text + "'", pieces.front().begin,
         pieces.back().end);
}

}  // namespace tarvik
