/*
 * Checks that read_document fills a record described by a JsonRecord specialisation from JSON
 * text, and that write_document and JsonWriter produce text that reads back the same. Probe
 * registers one field of each value kind, so each test drives the reader through the same 13
 * fields. The reader accepts a record either as a keyed object or as a positional array in field
 * order. On failure it returns an error whose message is compared word for word, and whose
 * display() also adds a line and column. Further tests cover unknown keys, the nesting limit,
 * float rounding, and the writer's escaping and handling of non-finite values.
 */
#include "core/json_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <map>
#include <string>

#include "core/json_record.hpp"

namespace vorlane::core::json {

// A small record exercising every value kind the reader offers.
enum class Shade : std::uint8_t { Dark, Light, Split };

// Only id and name are registered without Presence::Defaulted, so only they are required; every
// other field keeps its member initialiser when absent (gain stays 1.5, on stays true).
struct Probe {
  std::uint64_t id = 0;
  std::string name;
  float gain = 1.5f;
  bool on = true;
  std::uint8_t small = 0;
  std::uint16_t mid = 0;
  std::uint32_t wide = 0;
  std::uint64_t count = 0;
  // Null reads as an empty optional and a two-element array fills the pair; one element fails as a
  // tuple of size 2, and a third element fails as trailing characters.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
  // Must hold exactly three numbers: [1,2] fails as invalid length and [1,2,3,4] as trailing
  // characters, and each element is range-checked as u8.
  std::array<std::uint8_t, 3> rgb{};
  Shade shade = Shade::Dark;
  std::vector<float> values;
  std::map<std::string, std::uint64_t> table;
  // The defaulted comparison covers every member, so one EXPECT_EQ checks the whole record.
  bool operator==(const Probe&) const = default;
};

template <>
struct JsonEnum<Shade> {
  // Listed in enum order; a variant may be written as a bare string or as a one-key object whose
  // value is null.
  static constexpr std::array<std::string_view, 3> names = {"Dark", "Light", "Split"};
  // Copied verbatim after "unknown variant `...`, expected " in the error.
  static constexpr std::string_view expecting = "one of `Dark`, `Light`, `Split`";
};

template <>
struct JsonRecord<Probe> {
  // Appears in type errors as "expected struct Probe".
  static constexpr std::string_view name = "Probe";
  // The order here is the position order of the array form, and the 13 entries give the "with 13
  // elements" length message; UsizeKind makes count's errors say usize where id's say u64.
  static constexpr std::array fields = {
      field<&Probe::id>("id"),
      field<&Probe::name>("name"),
      field<&Probe::gain>("gain", Presence::Defaulted),
      field<&Probe::on>("on", Presence::Defaulted),
      field<&Probe::small>("small", Presence::Defaulted),
      field<&Probe::mid>("mid", Presence::Defaulted),
      field<&Probe::wide>("wide", Presence::Defaulted),
      field<&Probe::count, UsizeKind>("count", Presence::Defaulted),
      field<&Probe::range>("range", Presence::Defaulted),
      field<&Probe::rgb>("rgb", Presence::Defaulted),
      field<&Probe::shade>("shade", Presence::Defaulted),
      field<&Probe::values>("values", Presence::Defaulted),
      field<&Probe::table>("table", Presence::Defaulted),
  };
};

namespace {

// Returns only the bare message, without position, so the tables below can compare exact text;
// success becomes "ok".
std::string fault(std::string_view text) {
  auto r = read_document<Probe>(text);
  return r ? std::string("ok") : r.error().message;
}

TEST(JsonReader, ReadsEveryKindInObjectAndArrayForm) {
  const std::string object =
      R"( { "id": 7, "name": "a\"b\u00e9\ud83d\ude00", "gain": -2.5e1, "on": false,
            "small": 255, "mid": 65535, "wide": 4294967295, "count": 18446744073709551615,
            "range": [3, 4], "rgb": [1, 2, 3], "shade": {"Split": null},
            "values": [1, 0.5, null], "table": {"x": 1, "y": 2, "x": 3} } )";
  // The table key "x" appears twice, so this also checks which value a repeated map key keeps.
  auto r = read_document<Probe>(object);
  ASSERT_TRUE(r) << r.error().display();
  Probe want;
  want.id = 7;
  want.name = "a\"b\xC3\xA9\xF0\x9F\x98\x80";
  want.gain = -25.0f;
  want.on = false;
  want.small = 255;
  want.mid = 65535;
  want.wide = 4294967295u;
  want.count = 18446744073709551615u;
  want.range = std::pair<std::uint64_t, std::uint64_t>{3, 4};
  want.rgb = {1, 2, 3};
  want.shade = Shade::Split;
  want.values = {1.0f, 0.5f, 0.0f};   // null in a float slot reads as its default
  want.table = {{"x", 3}, {"y", 2}};  // a repeated map key keeps its later value
  EXPECT_EQ(*r, want);

  // The writer's output reads back to the same record, and so does the
  // array form of it.
  const std::string written = write_document(want);
  // find_first_of finding nothing shows the writer puts no space or newline anywhere.
  EXPECT_EQ(written.find_first_of(" \n"), std::string::npos);
  EXPECT_EQ(read_document<Probe>(written).value(), want);
  // Positional form: the shade is a bare string here, and values holds 0 where the object form
  // held null.
  auto arr = read_document<Probe>(
      R"([7, "a\"b\u00e9\ud83d\ude00", -25, false, 255, 65535, 4294967295,
          18446744073709551615, [3,4], [1,2,3], "Split", [1,0.5,0], {"x":3,"y":2}])");
  ASSERT_TRUE(arr) << arr.error().display();
  EXPECT_EQ(*arr, want);
}

TEST(JsonReader, DefaultsAndShortArrays) {
  // An explicit null for the defaulted optional gives an empty value, the same as leaving it out.
  auto r = read_document<Probe>(R"({"name":"n","id":1,"range":null})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->gain, 1.5f);
  EXPECT_TRUE(r->on);
  EXPECT_FALSE(r->range.has_value());
  // Two elements cover the required fields, so a short array passes; [1] fails because name is
  // then missing.
  auto a = read_document<Probe>(R"([1,"n"])");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->gain, 1.5f);
  // A float field holding null keeps its default.
  EXPECT_EQ(read_document<Probe>(R"({"id":1,"name":"","gain":null})")->gain, 1.5f);
}

// Inputs and the exact message each must fail with.
TEST(JsonReader, RecordAndValueMessages) {
  // Integers that do not fit in u64 and forms such as -0, 1.0 or 1e3 are reported as floating
  // point, so the message names a type error rather than an out-of-range value.
  const std::pair<const char*, const char*> cases[] = {
      {"", "EOF while parsing a value"},
      {"   ", "EOF while parsing a value"},
      {"null", "invalid type: null, expected struct Probe"},
      {"true", "invalid type: boolean `true`, expected struct Probe"},
      {"12", "invalid type: integer `12`, expected struct Probe"},
      {"-3", "invalid type: integer `-3`, expected struct Probe"},
      {"3.0", "invalid type: floating point `3.0`, expected struct Probe"},
      {R"("a\"b")", R"(invalid type: string "a\"b", expected struct Probe)"},
      {"x", "expected value"},
      {"{}", "missing field `id`"},
      {R"({"id":1})", "missing field `name`"},
      {"[]", "invalid length 0, expected struct Probe with 13 elements"},
      {"[1]", "invalid length 1, expected struct Probe with 13 elements"},
      {R"({"id":1,"id":2})", "duplicate field `id`"},
      {R"({"range":null,"range":null})", "duplicate field `range`"},
      {R"({"id":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"id":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"id":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":-0})", "invalid type: floating point `-0.0`, expected u64"},
      {R"({"id":18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {R"({"id":"1"})", R"(invalid type: string "1", expected u64)"},
      {R"({"small":300})", "invalid value: integer `300`, expected u8"},
      {R"({"small":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"mid":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"wide":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"count":2.5})", "invalid type: floating point `2.5`, expected usize"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"gain":"x"})", R"(invalid type: string "x", expected f32)"},
      {R"({"gain":true})", "invalid type: boolean `true`, expected f32"},
      {R"({"on":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"on":null})", "invalid type: null, expected a boolean"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"values":null})", "invalid type: null, expected a sequence"},
      {R"({"values":{}})", "invalid type: map, expected a sequence"},
      {R"({"table":[]})", "invalid type: sequence, expected a map"},
      {R"({"range":[1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"range":[1,2,3]})", "trailing characters"},
      {R"({"range":[1,2,]})", "trailing comma"},
      {R"({"range":{}})", "invalid type: map, expected a tuple of size 2"},
      {R"({"rgb":[1,2]})", "invalid length 2, expected an array of length 3"},
      {R"({"rgb":[1,2,3,4]})", "trailing characters"},
      {R"({"rgb":[1,2,300]})", "invalid value: integer `300`, expected u8"},
      {R"({"shade":"dark"})", "unknown variant `dark`, expected one of `Dark`, `Light`, `Split`"},
      {R"({"shade":{"Nope":null}})",
       "unknown variant `Nope`, expected one of `Dark`, `Light`, `Split`"},
      {R"({"shade":{"Dark":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"shade":{"Dark":null,"x":1}})", "expected value"},
      {R"({"shade":{}})", "expected value"},
      {R"({"shade":1})", "expected value"},
      {R"([1,"n",1,true,0,0,0,0,null,[0,0,0],"Dark",[],{},5])", "trailing characters"},
      {R"([1,"n",1,true,0,0,0,0,null,[0,0,0],"Dark",[],{},])", "trailing comma"},
  };
  // The input is streamed on failure so a broken case can be told apart.
  for (const auto& [input, message] : cases) {
    EXPECT_EQ(fault(input), message) << input;
  }
}

TEST(JsonReader, SyntaxMessages) {
  // The near-literals differ: "nul" and "tru " fail with expected ident, but "fals" at the end of
  // input fails as EOF.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":1,"name":"", "values":[1,2)", "EOF while parsing a list"},
      {R"({"id":1)", "EOF while parsing an object"},
      {R"({"id")", "EOF while parsing an object"},
      {R"({"id":1,)", "EOF while parsing a value"},
      {R"({"na)", "EOF while parsing a string"},
      {R"({"id":)", "EOF while parsing a value"},
      {R"({"id" 1})", "expected `:`"},
      {R"({"id":1 "name":""})", "expected `,` or `}`"},
      {R"({"values":[1 2]})", "expected `,` or `]`"},
      {R"({"x":nul})", "expected ident"},
      {R"({"x":tru })", "expected ident"},
      {R"({"x":fals)", "EOF while parsing a value"},
      {R"({"x":]})", "expected value"},
      {R"({1:2})", "key must be a string"},
      {R"({"x":"\q"})", "invalid escape"},
      {R"({"x":"\u12G4"})", "invalid escape"},
      {R"({"x":01})", "invalid number"},
      {R"({"x":-})", "invalid number"},
      {R"({"x":1.})", "invalid number"},
      {R"({"x":1e})", "invalid number"},
      {R"({"x":1e400})", "number out of range"},
      {R"({"x":-1e400})", "number out of range"},
      {"{\"x\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string"},
      {R"({"x":"\ud800"})", "unexpected end of hex escape"},
      {R"({"x":"\ud800\u0041"})", "lone leading surrogate in hex escape"},
      {R"({"x":"\udc00"})", "lone leading surrogate in hex escape"},
      {R"({"x":"\u12)", "EOF while parsing a string"},
      {R"({"x":"\u12"})", "invalid escape"},
      {"{\"x\":\"\xC3\x28\"}", "invalid unicode code point"},
      {"{\"x\":\"\xED\xA0\x80\"}", "invalid unicode code point"},
      {R"({"x":[1,]})", "trailing comma"},
      {R"({"x":{"a":1,}})", "trailing comma"},
      {R"({"id":1,})", "trailing comma"},
      {R"({"id":1,"name":""} x)", "trailing characters"},
      {R"({"id":1,"name":""}})", "trailing characters"},
  };
  for (const auto& [input, message] : cases) {
    EXPECT_EQ(fault(input), message) << input;
  }
}

// Both "extra" keys are skipped with their nested arrays, objects and escapes, and \n, \t and \r
// count as whitespace between tokens.
TEST(JsonReader, UnknownKeysAreSkippedWithNestedValues) {
  auto r = read_document<Probe>(
      "{\"extra\": [1, {\"k\": [true, null, \"s\\n\"]}, -2.5e-3],\n\t\"id\": 3, \"extra\": {},"
      " \"name\": \"n\" }\r\n ");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->id, 3u);
  EXPECT_EQ(r->name, "n");
}

TEST(JsonReader, NestingBudget) {
  // Builds levels-1 brackets inside the record's own object, so the depth equals levels; levels 3
  // gives {"id":1,"name":"","x":[[]]}.
  auto nested = [](int levels) {
    return std::string(R"({"id":1,"name":"","x":)") + std::string(levels - 1, '[') +
           std::string(levels - 1, ']') + "}";
  };
  // The record's own object is the first level.
  EXPECT_EQ(fault(nested(127)), "ok");
  // 127 levels pass and 128 fail, so the budget is 127 with the record's object counted.
  EXPECT_EQ(fault(nested(128)), "recursion limit exceeded");
  // Far deeper input fails the same way and never exhausts the stack.
  EXPECT_EQ(fault(nested(100000)), "recursion limit exceeded");
}

TEST(JsonReader, PositionsNameLineAndColumn) {
  auto r = read_document<Probe>("{\"id\":1,\n\"small\":300}");
  ASSERT_FALSE(r);
  // The second line is "small":300}, and column 11 is the last digit of 300, the end of the value
  // that failed.
  EXPECT_EQ(r.error().display(), "invalid value: integer `300`, expected u8 at line 2 column 11");
  auto e = read_document<Probe>("");
  // Empty input reports column 0, since no character was read.
  EXPECT_EQ(e.error().display(), "EOF while parsing a value at line 1 column 0");
  auto m = read_document<Probe>(R"({"id":1})");
  // Column 8 is the closing brace of {"id":1}, where the missing field is detected.
  EXPECT_EQ(m.error().display(), "missing field `name` at line 1 column 8");
}

TEST(JsonReader, FloatsReadToNearestAndOverflowToInfinity) {
  auto gain = [](std::string_view text) {
    auto r =
        read_document<Probe>(std::string(R"({"id":1,"name":"","gain":)") + std::string(text) + "}");
    // -12345 marks a failed read, so an error cannot pass as a real value.
    return r ? r->gain : -12345.0f;
  };
  EXPECT_EQ(gain("3"), 3.0f);
  EXPECT_EQ(gain("0.1"), 0.1f);
  // 1e39 fits no float and becomes infinity, whereas 1e400 is rejected at parse as number out of
  // range.
  EXPECT_EQ(gain("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(gain("-1e39"), -std::numeric_limits<float>::infinity());
  // Underflows to zero rather than failing.
  EXPECT_EQ(gain("1e-50"), 0.0f);
  // 2^64 is a power of two and is held exactly by a float.
  EXPECT_EQ(gain("18446744073709551616"), 18446744073709551616.0f);
  // Every float written in shortest form reads back bit for bit.
  for (const float v : {0.35f, 1e-45f, 3.4028235e38f, -0.0f, 1.17549435e-38f, 16777216.0f}) {
    JsonWriter w;
    w.write_f32(v);
    float back = 0;
    JsonReader rd(w.text());
    ASSERT_TRUE(rd.read_f32(back));
    // Comparing bits tells -0.0 from 0.0, which compare equal as floats.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << w.text();
  }
}

TEST(JsonWriter, WritesCompactValidJson) {
  JsonWriter w;
  w.begin_object();
  w.key("a");
  // NaN is written as null, and so is the infinity below.
  w.write_f32(std::numeric_limits<float>::quiet_NaN());
  w.key("b");
  w.begin_array();
  w.write_f32(-std::numeric_limits<float>::infinity());
  w.write_u64(18446744073709551615u);
  w.write_bool(true);
  w.write_string("q\"\\\n\x01\xC3\xA9\xFF");
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\"a\":null,\"b\":[null,18446744073709551615,true,"
            "\"q\\\"\\\\\\n\\u0001\xC3\xA9\xEF\xBF\xBD\"]}");
}

}  // namespace
}  // namespace vorlane::core::json
