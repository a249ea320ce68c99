/*
 * Builds compact JSON text in one string from the caller's begin, end, key and value calls, with
 * one need-comma flag carrying the separator state from call to call. Every value and every
 * opening bracket first goes through before_value, which writes a comma when a sibling came before
 * it. Opening a container or writing a key clears the flag, so the first member and a value after
 * a colon get no comma; closing a container sets it again.
 */
#include "core/json_writer.hpp"

#include "core/utf8.hpp"

#include <charconv>
#include <cmath>

namespace vorlane::core::json {

void JsonWriter::before_value() {
  if (need_comma_) {
    out_ += ',';
  }
  need_comma_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  need_comma_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  need_comma_ = true;
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  need_comma_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  need_comma_ = true;
}

// The key goes through write_string, so it gets a comma when a member came before it; clearing the
// flag afterwards keeps the value after the colon from getting one.
void JsonWriter::key(std::string_view name) {
  write_string(name);
  out_ += ':';
  need_comma_ = false;
}

void JsonWriter::write_null() {
  before_value();
  out_ += "null";
}

void JsonWriter::write_bool(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void JsonWriter::write_u64(std::uint64_t v) {
  before_value();
  // The largest u64 has 20 digits, so 24 bytes always hold it.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::write_f32(float v) {
  // NaN and infinities become null, which read_f32 treats as keeping the field's default.
  if (!std::isfinite(v)) {
    write_null();
    return;
  }
  before_value();
  char buf[32];
  // to_chars with no format gives the shortest text that reads back to the same float, for example
  // 0.1f as "0.1".
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::write_string(std::string_view s) {
  before_value();
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x80 are copied as a whole sequence when utf8_sequence_length accepts one. A
    // length of 0 replaces only that one byte, so scanning picks up again at the next byte.
    if (c >= 0x80) {
      const std::size_t len = core::utf8_sequence_length(s.substr(i));
      if (len == 0) {
        out_ += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
        ++i;
      } else {
        out_.append(s.substr(i, len));
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
        } else {
          out_ += static_cast<char>(c);
        }
    }
    ++i;
  }
  out_ += '"';
}

}  // namespace vorlane::core::json
