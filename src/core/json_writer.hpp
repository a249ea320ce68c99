#pragma once
// Compact JSON writer: no spaces, no line breaks, keys in the order the
// caller emits them. Floats are written in their shortest round-trip form and
// non-finite floats as `null`; strings are always written as valid UTF-8
// (invalid byte sequences become U+FFFD), so whatever is written reads back.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane::core::json {

class JsonWriter {
 public:
  JsonWriter() { out_.reserve(128); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  /// A member key; the next call writes its value.
  void key(std::string_view name);

  void write_null();
  void write_bool(bool v);
  void write_u64(std::uint64_t v);
  void write_f32(float v);
  void write_string(std::string_view s);

  const std::string& text() const noexcept { return out_; }
  std::string take() noexcept { return std::move(out_); }

 private:
  void before_value();
  std::string out_;
  bool need_comma_ = false;
};

}  // namespace vorlane::core::json
