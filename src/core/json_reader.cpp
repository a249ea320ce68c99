// Index: positions and errors; white space, literals and nesting; numbers;
// strings; scalars; containers; enumeration words; skipping.

#include "core/json_reader.hpp"

#include "core/utf8.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vorlane::core::json {

// ---- positions and errors ---------------------------------------------------

std::string JsonError::display() const {
  return fmt::format("{} at line {} column {}", message, line, column);
}

// Builds an error for byte offset `index` by scanning the input from the start. Each '\n' before
// `index` (clamped to the input length) adds one to the line and moves the line start past it. For
// input "a\nbc" and index 3, one newline is seen at offset 1, so the line start becomes 2 and the
// column is 1.
JsonError JsonReader::error_at(std::size_t index, std::string message) const {
  JsonError e;
  e.message = std::move(message);
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index && i < bytes_.size(); ++i) {
    if (bytes_[i] == '\n') {
      ++e.line;
      line_start = i + 1;
    }
  }
  // The column counts bytes, not characters, so each byte of a multi-byte UTF-8 character adds
  // one.
  e.column = index - line_start;
  return e;
}

// Faults found by looking at a byte count that byte as read.
JsonError JsonReader::peek_error(std::string message) const {
  // Uses pos_ + 1 so that the byte at pos_ is reported as if it had been consumed. For "[x" with
  // pos_ on 'x' (offset 1), this reports column 2, where error_here would report column 1. The min
  // keeps the index inside the input at end of input.
  return error_at(std::min(bytes_.size(), pos_ + 1), std::move(message));
}

JsonError JsonReader::error_here(std::string message) const {
  // Reports at pos_ itself, which lies just after whatever the caller has already consumed.
  return error_at(pos_, std::move(message));
}

// Reported at the current position, after the value whose length was wrong.
JsonError JsonReader::invalid_length(std::size_t n, std::string_view expecting) const {
  return error_here(fmt::format("invalid length {}, expected {}", n, expecting));
}

// ---- white space, literals and nesting --------------------------------------

int JsonReader::peek_skip_ws() {
  // Advances pos_ past only the four JSON white space bytes and never consumes the byte it
  // returns. The result is a byte value from 0 to 255, or -1 when the input is used up.
  while (pos_ < bytes_.size()) {
    const char c = bytes_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      // The unsigned char cast keeps bytes of 0x80 and above positive, so they cannot be mistaken
      // for the -1 end marker.
      return static_cast<unsigned char>(c);
    }
    ++pos_;
  }
  return -1;
}

JsonStatus JsonReader::take_level() {
  // Spends one unit of the nesting budget. The unit is handed back at once when the budget would
  // reach zero, so a failed open leaves the count unchanged. If the budget starts at 3, two
  // containers can be open together and the third fails. Each success must be matched by
  // give_level, which end_container and read_variant do.
  if (--remaining_depth_ == 0) {
    ++remaining_depth_;
    return std::unexpected(peek_error("recursion limit exceeded"));
  }
  return {};
}

void JsonReader::push_first() {
  // open_ < 128 is guaranteed by the nesting budget.
  first_bits_[open_ / 64] |= std::uint64_t{1} << (open_ % 64);
  ++open_;
}

bool JsonReader::take_first() noexcept {
  // Reads and clears the bit of the innermost open container (index open_ - 1), so it returns true
  // only on the first call after push_first. It needs open_ >= 1 and leaves open_ unchanged.
  const int i = open_ - 1;
  const std::uint64_t bit = std::uint64_t{1} << (i % 64);
  const bool first = (first_bits_[i / 64] & bit) != 0;
  first_bits_[i / 64] &= ~bit;
  return first;
}

// `rest` is the literal after its first byte, which is already consumed.
JsonStatus JsonReader::parse_ident(std::string_view rest) {
  // Compares the rest of the literal byte by byte, consuming each byte before the comparison. A
  // mismatch is therefore reported just after the wrong byte. "nul" at end of input gives an EOF
  // error, and "nulL" gives "expected ident".
  for (const char expected : rest) {
    if (pos_ >= bytes_.size()) {
      return std::unexpected(error_here("EOF while parsing a value"));
    }
    if (bytes_[pos_++] != expected) {
      return std::unexpected(error_here("expected ident"));
    }
  }
  return {};
}

JsonResult<bool> JsonReader::take_null() {
  // If the next non-blank byte is not 'n', nothing is consumed and the result is false. Input such
  // as "nil" consumes the 'n' and fails inside parse_ident.
  if (peek_skip_ws() != 'n') {
    return false;
  }
  ++pos_;
  if (auto st = parse_ident("ull"); !st) {
    return std::unexpected(st.error());
  }
  return true;
}

JsonStatus JsonReader::finish() {
  // Succeeds only when nothing but white space follows the value already read.
  if (peek_skip_ws() >= 0) {
    return std::unexpected(peek_error("trailing characters"));
  }
  return {};
}

// ---- numbers ----------------------------------------------------------------

struct JsonReader::Number {
  // Only the field that matches `kind` is set. start and end let callers read the number's text
  // again at another precision.
  enum class Kind : std::uint8_t { Unsigned, Signed, Float } kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
  std::size_t start = 0;  // the number's text in bytes_
  std::size_t end = 0;
};

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Shortest text of a double for messages, always with a decimal point or an
// exponent so that it reads as a float ("3.0", "1e+20").
std::string float_text(double v) {
  if (std::isnan(v)) {
    return "NaN";
  }
  if (std::isinf(v)) {
    return v < 0 ? "-inf" : "inf";
  }
  char buf[64];
  // Without a format argument, to_chars writes the shortest text that reads back to the same
  // double. For 3.0 that text is "3", which is why the check below adds ".0".
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".e") == std::string::npos) {
    s += ".0";
  }
  return s;
}

// Decimal exponent of the first significant digit of a number text whose
// conversion left the range; positive means too large, else too small.
bool text_overflows(std::string_view text) {
  // Works out the decimal exponent of the first nonzero mantissa digit: int_digits - 1 -
  // first_nonzero + exp. For "1e400" this is 1 - 1 - 0 + 400 = 400, so the result is true (too
  // large). For "0.0001e-400", first_nonzero is 4, giving 1 - 1 - 4 - 400 = -404, so the result is
  // false (too small).
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::int64_t int_digits = 0;
  std::int64_t first_nonzero = -1;  // index among all mantissa digits
  std::int64_t digit_index = 0;
  for (; i < text.size() && is_digit(text[i]); ++i, ++digit_index, ++int_digits) {
    if (first_nonzero < 0 && text[i] != '0') {
      first_nonzero = digit_index;
    }
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++digit_index) {
      if (first_nonzero < 0 && text[i] != '0') {
        first_nonzero = digit_index;
      }
    }
  }
  std::int64_t exp = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      neg = text[i] == '-';
      ++i;
    }
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Exponent digits stop adding to the value once it reaches 1e9, so a long run of exponent
      // digits cannot overflow the int64. Any further digits are skipped.
      if (exp < 1'000'000'000) {
        exp = exp * 10 + (text[i] - '0');
      }
    }
    if (neg) {
      exp = -exp;
    }
  }
  // A mantissa made only of zeros has no significant digit, so it is treated as too small rather
  // than too large.
  if (first_nonzero < 0) {
    return false;
  }
  return int_digits - 1 - first_nonzero + exp > 0;
}

}  // namespace

// Grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
JsonResult<JsonReader::Number> JsonReader::parse_number() {
  // Reads by the grammar above, starting at pos_ and accepting an optional '-'. Integer digits are
  // gathered into a uint64 significand. Numbers that have a fraction or an exponent, or whose
  // digits overflow the significand, are read again from their full text as a double.
  Number n;
  n.start = pos_;
  const bool negative = pos_ < bytes_.size() && bytes_[pos_] == '-';
  if (negative) {
    ++pos_;
  }
  if (pos_ >= bytes_.size()) {
    return std::unexpected(error_here("invalid number"));
  }
  const char first = bytes_[pos_++];
  if (!is_digit(first)) {
    return std::unexpected(error_here("invalid number"));
  }
  // The significand keeps growing only while no overflow has been seen; after that, digits are
  // still consumed but no longer added.
  std::uint64_t significand = static_cast<std::uint64_t>(first - '0');
  bool too_long = false;  // more than 64 bits: read as a float
  // A leading zero must not be followed by another digit. "01" fails, and the error points at the
  // '1'.
  if (first == '0') {
    if (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      return std::unexpected(peek_error("invalid number"));
    }
  } else {
    while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(bytes_[pos_] - '0');
      // This is the test significand * 10 + digit > UINT64_MAX, written so that it cannot
      // overflow. 1844674407370955161 followed by 5 still fits (the result is UINT64_MAX), while
      // the same value followed by 6 sets too_long.
      if (!too_long && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        too_long = true;
      }
      if (!too_long) {
        significand = significand * 10 + digit;
      }
      ++pos_;
    }
  }
  bool is_float = too_long;
  if (pos_ < bytes_.size() && bytes_[pos_] == '.') {
    ++pos_;
    // A '.' needs at least one digit after it. "1." at end of input is an EOF error, and "1.x" is
    // an invalid number.
    if (pos_ >= bytes_.size()) {
      return std::unexpected(error_here("EOF while parsing a value"));
    }
    if (!is_digit(bytes_[pos_])) {
      return std::unexpected(peek_error("invalid number"));
    }
    while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      ++pos_;
    }
    is_float = true;
  }
  if (pos_ < bytes_.size() && (bytes_[pos_] == 'e' || bytes_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < bytes_.size() && (bytes_[pos_] == '+' || bytes_[pos_] == '-')) {
      ++pos_;
    }
    // An exponent needs at least one digit after its optional sign, so both "1e" and "1e+" at end
    // of input are EOF errors.
    if (pos_ >= bytes_.size()) {
      return std::unexpected(error_here("EOF while parsing a value"));
    }
    if (!is_digit(bytes_[pos_])) {
      return std::unexpected(peek_error("invalid number"));
    }
    while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      ++pos_;
    }
    is_float = true;
  }
  // Bytes after the number are not checked here; the caller's next step (a comma, a closing
  // bracket or finish) reports them.
  n.end = pos_;
  if (!is_float) {
    if (!negative) {
      n.kind = Number::Kind::Unsigned;
      n.u = significand;
      return n;
    }
    // "-0" and values below the signed range read as floats.
    if (significand != 0 && significand <= std::uint64_t{1} << 63) {
      n.kind = Number::Kind::Signed;
      // A magnitude of exactly 2^63 cannot be negated as an int64, so it maps straight to the
      // minimum. "-9223372036854775808" is read as Signed, while "-9223372036854775809" goes on to
      // the Float path.
      n.i = significand == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min()
                                                  : -static_cast<std::int64_t>(significand);
      return n;
    }
  }
  n.kind = Number::Kind::Float;
  // The text includes the sign, so the sign is carried by the conversion itself.
  const std::string_view text = bytes_.substr(n.start, n.end - n.start);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n.f);
  // from_chars reports the same error whether the value is too large or too small, so
  // text_overflows decides which it was. "1e400" fails as out of range, "1e-400" becomes 0.0, and
  // "-1e-400" becomes -0.0.
  if (r.ec == std::errc::result_out_of_range) {
    if (text_overflows(text)) {
      return std::unexpected(error_here("number out of range"));
    }
    n.f = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc{}) {
    return std::unexpected(error_here("invalid number"));
  }
  return n;
}

// ---- strings ----------------------------------------------------------------

namespace {

// Returns the value 0–15 of a hex digit in either case, or -1 for any other byte.
int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Writes code point cp as 1 to 4 UTF-8 bytes, chosen by its range. For example, 0xE9 becomes 0xC3
// 0xA9 (0xC0 | 3, then 0x80 | 0x29).
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// The reader stands after "\u"; reads four hex digits (and the low half of a
// surrogate pair) and appends the code point to `out` when given.
JsonStatus JsonReader::parse_unicode_escape(std::string* out) {
  // Reads four hex digits. When fewer than four bytes remain, it moves pos_ to the end so the EOF
  // error points there. When a digit is bad, it skips all four bytes before reporting.
  auto hex4 = [this]() -> JsonResult<std::uint32_t> {
    if (bytes_.size() - pos_ < 4) {
      pos_ = bytes_.size();
      return std::unexpected(error_here("EOF while parsing a string"));
    }
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(bytes_[pos_ + k]);
      if (h < 0) {
        pos_ += 4;
        return std::unexpected(error_here("invalid escape"));
      }
      v = (v << 4) | static_cast<std::uint32_t>(h);
    }
    pos_ += 4;
    return v;
  };
  auto n1 = hex4();
  if (!n1) {
    return std::unexpected(n1.error());
  }
  std::uint32_t cp = *n1;
  // A trail surrogate (DC00–DFFF) is not allowed as the first half.
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return std::unexpected(error_here("lone leading surrogate in hex escape"));
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    for (const char expected : {'\\', 'u'}) {
      if (pos_ >= bytes_.size()) {
        return std::unexpected(error_here("EOF while parsing a string"));
      }
      if (bytes_[pos_++] != expected) {
        return std::unexpected(error_here("unexpected end of hex escape"));
      }
    }
    auto n2 = hex4();
    if (!n2) {
      return std::unexpected(n2.error());
    }
    if (*n2 < 0xDC00 || *n2 > 0xDFFF) {
      return std::unexpected(error_here("lone leading surrogate in hex escape"));
    }
    cp = (((cp - 0xD800) << 10) | (*n2 - 0xDC00)) + 0x10000;
  }
  if (cp > 0x10FFFF) {
    return std::unexpected(error_here("invalid unicode code point"));
  }
  if (out != nullptr) {
    append_utf8(*out, cp);
  }
  return {};
}

// The reader stands after the opening quotation mark. With `out` null the
// string is checked but not kept.
JsonStatus JsonReader::parse_string(std::string* out) {
  // out is cleared first, so its old contents are lost even when parsing fails. After a failure,
  // out keeps whatever was decoded up to the error.
  if (out != nullptr) {
    out->clear();
  }
  while (true) {
    // Copy the plain run up to the next quote, backslash or control byte.
    const std::size_t run_start = pos_;
    // ASCII bytes are accepted one at a time. A byte of 0x80 or above must start a complete UTF-8
    // sequence whose length utf8_sequence_length returns, where 0 means the sequence is invalid.
    while (pos_ < bytes_.size()) {
      const auto c = static_cast<unsigned char>(bytes_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) {
        break;
      }
      if (c < 0x80) {
        ++pos_;
        continue;
      }
      const std::size_t len = core::utf8_sequence_length(bytes_.substr(pos_));
      if (len == 0) {
        return std::unexpected(peek_error("invalid unicode code point"));
      }
      pos_ += len;
    }
    if (out != nullptr) {
      // The whole plain run is appended in one step, before the byte that stopped it is handled,
      // so decoded escapes follow it in the right order.
      out->append(bytes_.substr(run_start, pos_ - run_start));
    }
    if (pos_ >= bytes_.size()) {
      return std::unexpected(error_here("EOF while parsing a string"));
    }
    // The stopping byte is consumed here, so a control character error is reported just after that
    // byte.
    const char c = bytes_[pos_++];
    if (c == '"') {
      return {};
    }
    if (c != '\\') {
      return std::unexpected(
          error_here("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (pos_ >= bytes_.size()) {
      return std::unexpected(error_here("EOF while parsing a string"));
    }
    const char e = bytes_[pos_++];
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        if (auto st = parse_unicode_escape(out); !st) {
          return st;
        }
        continue;
      default:
        return std::unexpected(error_here("invalid escape"));
    }
    // With out null, escapes are still checked but nothing is stored.
    if (out != nullptr) {
      *out += plain;
    }
  }
}

// ---- wrong types ------------------------------------------------------------

namespace {

// A string as it appears in "invalid type" messages: quoted, with quotation
// marks, backslashes and control characters escaped.
std::string quoted(std::string_view s) {
  // Bytes of 0x80 and above are copied unchanged.
  std::string q = "\"";
  for (const char c : s) {
    switch (c) {
      case '"':
        q += "\\\"";
        break;
      case '\\':
        q += "\\\\";
        break;
      case '\n':
        q += "\\n";
        break;
      case '\r':
        q += "\\r";
        break;
      case '\t':
        q += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          q += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          q += c;
        }
    }
  }
  q += '"';
  return q;
}

}  // namespace

// Describes the value at the reader ("invalid type: {found}, expected {}");
// a value that is not well-formed gives its syntax error instead.
JsonError JsonReader::invalid_type(std::string_view expecting) {
  // Scalars are consumed while being described, so the error points just after them. Reading a
  // boolean from "yes" in quotes gives "invalid type: string "yes", expected a boolean" at the
  // column after the closing quote. For '[' and '{' nothing is consumed, so the error points at
  // the bracket itself.
  const int c = peek_skip_ws();
  std::string found;
  switch (c) {
    case -1:
      return peek_error("EOF while parsing a value");
    case 'n':
      ++pos_;
      if (auto st = parse_ident("ull"); !st) {
        return st.error();
      }
      found = "null";
      break;
    case 't':
    case 'f': {
      ++pos_;
      if (auto st = parse_ident(c == 't' ? "rue" : "alse"); !st) {
        return st.error();
      }
      found = c == 't' ? "boolean `true`" : "boolean `false`";
      break;
    }
    case '"': {
      ++pos_;
      std::string s;
      if (auto st = parse_string(&s); !st) {
        return st.error();
      }
      found = "string " + quoted(s);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        auto n = parse_number();
        if (!n) {
          return n.error();
        }
        switch (n->kind) {
          case Number::Kind::Unsigned:
            found = fmt::format("integer `{}`", n->u);
            break;
          case Number::Kind::Signed:
            found = fmt::format("integer `{}`", n->i);
            break;
          case Number::Kind::Float:
            found = fmt::format("floating point `{}`", float_text(n->f));
            break;
        }
        break;
      }
      // Any other byte cannot start a JSON value.
      return peek_error("expected value");
  }
  return error_here(fmt::format("invalid type: {}, expected {}", found, expecting));
}

// ---- scalars ----------------------------------------------------------------

JsonStatus JsonReader::read_bool(bool& out) {
  // Anything other than a well-formed true or false, including null, ends up as a type error.
  const int c = peek_skip_ws();
  if (c == 't' || c == 'f') {
    ++pos_;
    if (auto st = parse_ident(c == 't' ? "rue" : "alse"); !st) {
      return st;
    }
    out = c == 't';
    return {};
  }
  return std::unexpected(invalid_type("a boolean"));
}

JsonStatus JsonReader::read_f32(float& out) {
  const int c = peek_skip_ws();
  // A null is consumed and the call succeeds without writing `out`, so out keeps its old value.
  if (c == 'n') {
    ++pos_;
    return parse_ident("ull");
  }
  if (c != '-' && !(c >= '0' && c <= '9')) {
    return std::unexpected(invalid_type("f32"));
  }
  auto n = parse_number();
  if (!n) {
    return std::unexpected(n.error());
  }
  // Round the decimal text straight to float: reading through a double first
  // could round twice.
  const std::string_view text = bytes_.substr(n->start, n->end - n->start);
  float v = 0.0f;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // parse_number has already rejected text beyond the double range. So only values outside the
  // float range but inside the double range reach this branch. "1e39" becomes +infinity, and
  // "-1e-50" becomes -0.0f.
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    if (text_overflows(text)) {
      v = negative ? -std::numeric_limits<float>::infinity()
                   : std::numeric_limits<float>::infinity();
    } else {
      v = negative ? -0.0f : 0.0f;
    }
  } else if (r.ec != std::errc{}) {
    return std::unexpected(error_here("invalid number"));
  }
  out = v;
  return {};
}

// Accepts only Unsigned numbers no larger than max. With max = 255, "256" gives "invalid value:
// integer `256`". Every Float is rejected as a type error, so "1.0" fails, and "-0" (read as a
// float) fails as "floating point `-0.0`". All these errors point just after the number.
JsonStatus JsonReader::read_unsigned(std::uint64_t& out, std::uint64_t max,
                                     std::string_view expecting) {
  const int c = peek_skip_ws();
  // This check comes before parse_number so that a non-number gets the value description from
  // invalid_type.
  if (c != '-' && !(c >= '0' && c <= '9')) {
    return std::unexpected(invalid_type(expecting));
  }
  auto n = parse_number();
  if (!n) {
    return std::unexpected(n.error());
  }
  switch (n->kind) {
    case Number::Kind::Unsigned:
      if (n->u > max) {
        return std::unexpected(
            error_here(fmt::format("invalid value: integer `{}`, expected {}", n->u, expecting)));
      }
      out = n->u;
      return {};
    case Number::Kind::Signed:
      return std::unexpected(
          error_here(fmt::format("invalid value: integer `{}`, expected {}", n->i, expecting)));
    case Number::Kind::Float:
      break;
  }
  return std::unexpected(error_here(
      fmt::format("invalid type: floating point `{}`, expected {}", float_text(n->f), expecting)));
}

JsonStatus JsonReader::read_string(std::string& out) {
  // The opening quote is consumed only after it is seen; parse_string then reads up to and
  // including the closing quote.
  if (peek_skip_ws() != '"') {
    return std::unexpected(invalid_type("a string"));
  }
  ++pos_;
  return parse_string(&out);
}

// ---- containers -------------------------------------------------------------

JsonResult<ContainerForm> JsonReader::begin_container(std::string_view expecting) {
  // take_level runs before the bracket is consumed, so a recursion error points at the bracket.
  // After success, the caller loops with next_element or next_key and must close with end_array or
  // end_object, which hand the nesting level back.
  const int c = peek_skip_ws();
  if (c != '[' && c != '{') {
    return std::unexpected(invalid_type(expecting));
  }
  if (auto st = take_level(); !st) {
    return std::unexpected(st.error());
  }
  ++pos_;
  push_first();
  return c == '[' ? ContainerForm::Array : ContainerForm::Object;
}

JsonStatus JsonReader::begin_array(std::string_view expecting) {
  // begin_container accepts either bracket, so this check makes a '{' fail with a type error
  // instead of being opened as an object.
  if (peek_skip_ws() != '[') {
    return std::unexpected(invalid_type(expecting));
  }
  if (auto form = begin_container(expecting); !form) {
    return std::unexpected(form.error());
  }
  return {};
}

JsonStatus JsonReader::begin_object(std::string_view expecting) {
  if (peek_skip_ws() != '{') {
    return std::unexpected(invalid_type(expecting));
  }
  if (auto form = begin_container(expecting); !form) {
    return std::unexpected(form.error());
  }
  return {};
}

JsonResult<bool> JsonReader::next_element() {
  // ']' is checked before take_first and is left unconsumed for end_array. For an empty list, the
  // first-element bit is therefore never cleared.
  int c = peek_skip_ws();
  if (c == ']') {
    return false;
  }
  if (c < 0) {
    return std::unexpected(peek_error("EOF while parsing a list"));
  }
  // The first element needs no comma. For "[1,2]", the first call returns true at '1', and the
  // second consumes the ',' and returns true at '2'.
  if (take_first()) {
    return true;
  }
  if (c != ',') {
    return std::unexpected(peek_error("expected `,` or `]`"));
  }
  ++pos_;
  // After a comma, ']' is a trailing comma. Anything else is left for the element reader to check:
  // in "[1,,2]", the second ',' comes back as "expected value".
  c = peek_skip_ws();
  if (c == ']') {
    return std::unexpected(peek_error("trailing comma"));
  }
  if (c < 0) {
    return std::unexpected(peek_error("EOF while parsing a value"));
  }
  return true;
}

JsonStatus JsonReader::end_array() {
  return end_container(']', "EOF while parsing a list");
}

JsonResult<std::optional<std::string>> JsonReader::next_key() {
  // A '}' is left unconsumed for end_object. After a key is returned, the caller must call
  // object_colon and then read or skip the value.
  int c = peek_skip_ws();
  if (c == '}') {
    return std::nullopt;
  }
  if (c < 0) {
    return std::unexpected(peek_error("EOF while parsing an object"));
  }
  // Only keys after the first need a comma before them. "{"a":1,}" fails as a trailing comma,
  // because '}' follows the comma.
  if (!take_first()) {
    if (c != ',') {
      return std::unexpected(peek_error("expected `,` or `}`"));
    }
    ++pos_;
    c = peek_skip_ws();
  }
  if (c == '"') {
    ++pos_;
    std::string key;
    if (auto st = parse_string(&key); !st) {
      return std::unexpected(st.error());
    }
    return std::optional<std::string>(std::move(key));
  }
  if (c == '}') {
    return std::unexpected(peek_error("trailing comma"));
  }
  if (c < 0) {
    return std::unexpected(peek_error("EOF while parsing a value"));
  }
  return std::unexpected(peek_error("key must be a string"));
}

JsonStatus JsonReader::object_colon() {
  // Skips white space, then consumes exactly one ':'.
  const int c = peek_skip_ws();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (c < 0) {
    return std::unexpected(peek_error("EOF while parsing an object"));
  }
  return std::unexpected(peek_error("expected `:`"));
}

JsonStatus JsonReader::end_object() {
  return end_container('}', "EOF while parsing an object");
}

JsonStatus JsonReader::end_container(char close, const char* eof_message) {
  // On success, this consumes the close, clears the innermost first-element bit and hands the
  // nesting level back. Reading a two-element tuple from "[1,2,]" fails as a trailing comma.
  const int c = peek_skip_ws();
  if (c == close) {
    ++pos_;
    pop_first();
    give_level();
    return {};
  }
  if (c < 0) {
    return std::unexpected(peek_error(eof_message));
  }
  if (c == ',') {
    // A comma in an object is itself the fault; in a list it starts an
    // element too many, which is reported where that element stands.
    if (close == '}') {
      return std::unexpected(peek_error("trailing comma"));
    }
    ++pos_;
    if (peek_skip_ws() == close) {
      return std::unexpected(peek_error("trailing comma"));
    }
  }
  // Reading a two-element tuple from "[1,2,3]" consumes the ',' above and then fails here,
  // pointing at the '3'.
  return std::unexpected(peek_error("trailing characters"));
}

// ---- enumeration words ------------------------------------------------------

JsonResult<std::size_t> JsonReader::read_variant(const std::string_view* names, std::size_t count,
                                                 std::string_view variants_text) {
  // Looks up the decoded word in names[0..count) by exact byte comparison; when names repeat, the
  // first match wins. An unknown word is reported just after its closing quote. Two forms are
  // accepted: a bare string, or a one-key object whose value is null.
  auto match = [&](const std::string& word) -> JsonResult<std::size_t> {
    for (std::size_t i = 0; i < count; ++i) {
      if (names[i] == word) {
        return i;
      }
    }
    return std::unexpected(
        error_here(fmt::format("unknown variant `{}`, expected {}", word, variants_text)));
  };
  const int c = peek_skip_ws();
  if (c == '"') {
    ++pos_;
    std::string word;
    if (auto st = parse_string(&word); !st) {
      return std::unexpected(st.error());
    }
    return match(word);
  }
  if (c < 0) {
    return std::unexpected(peek_error("EOF while parsing a value"));
  }
  if (c != '{') {
    return std::unexpected(peek_error("expected value"));
  }
  // The object form spends a nesting level. `fail` hands that level back on every error before the
  // value has been checked.
  if (auto st = take_level(); !st) {
    return std::unexpected(st.error());
  }
  ++pos_;
  auto fail = [this](JsonError e) {
    give_level();
    return std::unexpected(std::move(e));
  };
  // The single key names the variant.
  if (peek_skip_ws() != '"') {
    return fail(invalid_type("variant identifier"));
  }
  ++pos_;
  std::string word;
  if (auto st = parse_string(&word); !st) {
    return fail(st.error());
  }
  auto index = match(word);
  if (!index) {
    return fail(index.error());
  }
  if (auto st = object_colon(); !st) {
    return fail(st.error());
  }
  // A word carries no data: its value must be null.
  auto was_null = take_null();
  if (!was_null) {
    return fail(was_null.error());
  }
  if (!*was_null) {
    return fail(invalid_type("unit"));
  }
  // The level is handed back before the closing brace is checked, which is why the errors below do
  // not go through fail. No first-element bit is pushed for this object, because it holds only one
  // key.
  give_level();
  const int close = peek_skip_ws();
  if (close == '}') {
    ++pos_;
    return *index;
  }
  // A second key or any other byte before '}' ends in "expected value".
  if (close < 0) {
    return std::unexpected(error_here("EOF while parsing an object"));
  }
  return std::unexpected(error_here("expected value"));
}

// ---- skipping ---------------------------------------------------------------

JsonStatus JsonReader::skip_array_body() {
  // Runs after begin_container has consumed '['. Each element is skipped in turn until
  // next_element finds ']', and end_array then closes the list.
  while (true) {
    auto more = next_element();
    if (!more) {
      return std::unexpected(more.error());
    }
    if (!*more) {
      return end_array();
    }
    if (auto st = skip_value(); !st) {
      return st;
    }
  }
}

// Runs after begin_container has consumed '{'. For each key it needs a ':' and skips the value,
// stopping when next_key finds '}'.
JsonStatus JsonReader::skip_object_body() {
  while (true) {
    auto key = next_key();
    if (!key) {
      return std::unexpected(key.error());
    }
    if (!*key) {
      return end_object();
    }
    if (auto st = object_colon(); !st) {
      return st;
    }
    if (auto st = skip_value(); !st) {
      return st;
    }
  }
}

JsonStatus JsonReader::skip_value() {
  // Checks one value without keeping it. Strings are decoded into nothing, and numbers are fully
  // parsed, so a number beyond the double range still fails here.
  const int c = peek_skip_ws();
  switch (c) {
    case -1:
      return std::unexpected(peek_error("EOF while parsing a value"));
    case 'n':
      ++pos_;
      return parse_ident("ull");
    case 't':
      ++pos_;
      return parse_ident("rue");
    case 'f':
      ++pos_;
      return parse_ident("alse");
    case '"':
      ++pos_;
      return parse_string(nullptr);
    case '[':
    case '{': {
      // Recursing through begin_container spends a nesting level on each container, so the depth
      // budget also limits how deep skipping can recurse.
      auto form = begin_container("any value");
      if (!form) {
        return std::unexpected(form.error());
      }
      return *form == ContainerForm::Array ? skip_array_body() : skip_object_body();
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        if (auto n = parse_number(); !n) {
          return std::unexpected(n.error());
        }
        return {};
      }
      return std::unexpected(peek_error("expected value"));
  }
}

}  // namespace vorlane::core::json
