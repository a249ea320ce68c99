#include "core/settings.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vorlane::core {

namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) {
    return std::nullopt;
  }
  return std::string(v);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  if (auto appdata = env("APPDATA")) {
    return std::filesystem::path(*appdata) / "Vorlane";
  }
  if (auto profile = env("USERPROFILE")) {
    return std::filesystem::path(*profile) / "AppData" / "Roaming" / "Vorlane";
  }
#ifndef _WIN32
  // The per-user roaming folder of this platform; an empty value is unset.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    return std::filesystem::path(*xdg) / "Vorlane";
  }
  if (auto home = env("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".config" / "Vorlane";
  }
#endif
  return std::nullopt;
}

std::optional<std::string> read_setting_file(std::string_view name) {
  auto dir = app_data_dir();
  if (!dir) {
    return std::nullopt;
  }
  std::ifstream in(*dir / std::filesystem::path(name), std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return std::move(ss).str();
}

std::optional<std::string> read_setting(std::string_view name) {
  auto text = read_setting_file(name);
  if (!text) {
    return std::nullopt;
  }
  std::string s = std::move(*text);
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_space(s[b])) {
    ++b;
  }
  while (e > b && is_space(s[e - 1])) {
    --e;
  }
  return s.substr(b, e - b);
}

bool write_setting(std::string_view name, std::string_view value) {
  auto dir = app_data_dir();
  if (!dir) {
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    return false;
  }
  std::ofstream out(*dir / std::filesystem::path(name), std::ios::binary | std::ios::trunc);
  if (!out) {
    return false;
  }
  out.write(value.data(), static_cast<std::streamsize>(value.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vorlane::core
