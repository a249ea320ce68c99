#include "update/update_version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorlane::update {
namespace {

TEST(ParseVersion, Table) {
  struct Case {
    std::string text;
    VersionTriple expected;
  };
  const Case cases[] = {
      {"0.1.0", {0, 1, 0}},
      {"v0.1.0", {0, 1, 0}},
      {"vv2.0", {2, 0, 0}},
      {"V1.0", {1, 0, 0}},
      {"0.1.0-beta", {0, 1, 0}},
      {"1.2+build.7", {1, 2, 0}},
      {"1.2.x", {1, 2, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"01.002.0003", {1, 2, 3}},
      {"1..3", {1, 0, 3}},
      {"4294967295.0.1", {4294967295u, 0, 1}},
      {"4294967296.1.1", {0, 1, 1}},
      {"99999999999999999999.1", {0, 1, 0}},
      {"", {0, 0, 0}},
      {"v", {0, 0, 0}},
      {"+1.2", {0, 0, 0}},
      {"1.-2", {1, 0, 0}},
      {"1 .2", {0, 2, 0}},
      {"\xE3\x80\x80\xC2\xA0 v1.2.3 \xE2\x80\x83\n", {1, 2, 3}},
      {"\xE2\x80\x8B"
       "1.2.3",
       {0, 2, 3}},                    // a zero-width space is no white space
      {"\xEF\xBC\x91.2", {0, 2, 0}},  // a full-width digit is no decimal digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
  }
}

TEST(ParseVersion, TriplesCompareMajorThenMinorThenPatch) {
  EXPECT_GT(parse_version("0.1.1"), parse_version("0.1.0"));
  EXPECT_GT(parse_version("1.0.0"), parse_version("0.99.99"));
  EXPECT_GT(parse_version("0.2.0"), parse_version("0.1.9"));
  EXPECT_EQ(parse_version("v0.1.0"), parse_version("0.1.0-beta"));
  // Numbers, not strings: 0.10 is after 0.9.
  EXPECT_GT(parse_version("0.10.0"), parse_version("0.9.0"));
}

TEST(PlainVersion, NumbersAndAShortSuffixOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"0.1.1", true},
      {"v0.1.0", true},
      {"vv2.0", true},
      {"0.1.0-beta", true},
      {"1.2.0 (beta)", true},
      {"1.2.x", true},
      {"1.0.0+build.7", true},
      {" 0.3.0 ", true},
      {"12345678901234567890.1.2.3.4.5", true},      // 30 bytes
      {"12345678901234567890.1.2.3.4.56", true},     // 32 bytes
      {"1.0.0-0123456789abcde", true},               // a suffix of 16 bytes, "-" included
      {"1.0.0-0123456789abcdef", false},             // 17
      {"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", false},  // 33 bytes
      {std::string(5005, '9'), false},
      {"", false},
      {"v", false},
      {"beta", false},
      {".1", false},
      {"1.0\n", true},  // white space at the end
      {"1.0\nX", false},
      {"1.0 <b>", false},
      {"1.0 %s", false},
      {"1.0-\xE6\x96\xB0", false},  // other scripts
      {"1.0\t-rc", false},
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(is_plain_version(text), plain) << text;
  }
}

TEST(TrimWhiteSpace, UnicodeSpacesAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xC2\x85\xC2\xA0x\xE1\x9A\x80", "x"},
      {"\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80y",
       "y"},
      {"\xE2\x80\x8Bz\xE2\x80\x8B", "\xE2\x80\x8Bz\xE2\x80\x8B"},
      {"\xC2", "\xC2"},
      {"x\xE2\x80", "x\xE2\x80"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(trim_white_space(in), out) << in;
  }
}

}  // namespace
}  // namespace vorlane::update
