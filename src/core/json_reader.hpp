#pragma once
// Strict JSON reader for the files and documents the program reads into
// records (the project manifest, the update manifest). It is a pull reader
// over one byte string: the record layer (json_record.hpp) asks for the value
// kind it expects and the reader either hands it over or reports the first
// fault with a fixed English message and its line and column.
//
// Rules shared by every caller:
// - Only well-formed JSON is accepted; strings must be valid UTF-8.
// - At most 127 arrays and objects may be open at once (skipped values count).
// - Errors are values; the reader never throws and never reads past the input.
//
// A reader is a plain value used by one thread; it does not own the bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::core::json {

/// The first fault met while reading: message, line (from 1) and column.
struct JsonError {
  std::string message;
  std::uint64_t line = 1;
  std::uint64_t column = 0;
  /// "{message} at line {line} column {column}".
  std::string display() const;
};

using JsonStatus = std::expected<void, JsonError>;
template <typename T>
using JsonResult = std::expected<T, JsonError>;

/// The form a record (or any container) was given in.
enum class ContainerForm : std::uint8_t { Object, Array };

class JsonReader {
 public:
  /// Deepest nesting accepted, plus one: opening the 128th level fails.
  static constexpr int kNestingBudget = 128;

  explicit JsonReader(std::string_view bytes) noexcept : bytes_(bytes) {}

  // ---- scalars -------------------------------------------------------------
  /// `true` or `false`; anything else fails with "expected a boolean".
  JsonStatus read_bool(bool& out);
  /// Any JSON number, rounded to the nearest 32-bit float (beyond the range:
  /// an infinity). `null` leaves `out` unchanged: the writer stores a
  /// non-finite float as `null`, so the field keeps its default.
  JsonStatus read_f32(float& out);
  /// A plain decimal integer in [0, max]. `expecting` names the kind in
  /// messages ("u8", "u16", "u32", "u64", "usize").
  JsonStatus read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expecting);
  /// A JSON string with its escapes resolved.
  JsonStatus read_string(std::string& out);
  /// Consumes `null` when it is the next value; returns whether it did.
  JsonResult<bool> take_null();
  /// Reads and drops one well-formed value of any kind.
  JsonStatus skip_value();

  // ---- containers ----------------------------------------------------------
  /// Opens an object or an array (taking one nesting level). Any other value
  /// fails with "invalid type: {found}, expected {expecting}".
  JsonResult<ContainerForm> begin_container(std::string_view expecting);
  /// Opens an array; any other value is a wrong type against `expecting`.
  JsonStatus begin_array(std::string_view expecting);
  /// Opens an object; any other value is a wrong type against `expecting`.
  JsonStatus begin_object(std::string_view expecting);

  /// In an open array: true when another element follows (the reader then
  /// stands at it), false at the closing bracket (not consumed).
  JsonResult<bool> next_element();
  /// Closes an array whose elements are all read: the closing bracket must
  /// follow ("trailing characters" / "trailing comma" otherwise).
  JsonStatus end_array();

  /// In an open object: the next key, or nullopt at the closing brace (not
  /// consumed). The caller must then call `object_colon` before the value.
  JsonResult<std::optional<std::string>> next_key();
  /// The colon between a key and its value.
  JsonStatus object_colon();
  /// Closes an object after `next_key` returned nullopt.
  JsonStatus end_object();

  /// The enumeration-word form: a string, or an object of one key naming the
  /// variant with the value `null`. `variants_text` is the expecting text of
  /// an unknown word ("one of `A`, `B`"). Returns the index in `names`.
  JsonResult<std::size_t> read_variant(const std::string_view* names, std::size_t count,
                                       std::string_view variants_text);

  /// After the top-level value: only white space may remain.
  JsonStatus finish();

  // ---- errors for the record layer ------------------------------------------
  /// An error at the current position with `message`.
  JsonError error_here(std::string message) const;
  /// "invalid length {n}, expected {expecting}" at the current position.
  JsonError invalid_length(std::size_t n, std::string_view expecting) const;

 private:
  struct Number;

  JsonError error_at(std::size_t index, std::string message) const;
  JsonError peek_error(std::string message) const;
  int peek_skip_ws();  // next byte after white space, or -1 at the end
  JsonStatus take_level();
  void give_level() noexcept { ++remaining_depth_; }
  JsonStatus parse_ident(std::string_view rest);
  JsonResult<Number> parse_number();
  JsonStatus parse_string(std::string* out);
  JsonStatus parse_unicode_escape(std::string* out);
  JsonError invalid_type(std::string_view expecting);
  // Closes the open list or object whose closing byte is `close`;
  // `eof_message` when the input ends first.
  JsonStatus end_container(char close, const char* eof_message);
  JsonStatus skip_array_body();
  JsonStatus skip_object_body();

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int remaining_depth_ = kNestingBudget;
  // Per open container: whether its first element/member is still due.
  // Nesting is bounded by the budget, so a fixed bit stack suffices.
  std::uint64_t first_bits_[2] = {0, 0};
  int open_ = 0;
  void push_first();
  void pop_first() noexcept { --open_; }
  bool take_first() noexcept;
};

}  // namespace vorlane::core::json
