#pragma once
// A formatted text that lives in place when it fits its buffer, for the
// readouts a panel formats every frame: a steady frame then touches no heap.
// A longer text (a long project name) goes to the heap whole, never cut.

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vorlane::ui::toolkit {

template <std::size_t N>
class InlineText {
 public:
  InlineText() = default;

  template <typename... Args>
  explicit InlineText(fmt::format_string<Args...> format, Args&&... args) {
    const fmt::string_view f(format);
    const auto result = fmt::vformat_to_n(buffer_.data(), N, f, fmt::make_format_args(args...));
    if (result.size <= N) {
      size_ = result.size;
    } else {
      heap_ = fmt::vformat(f, fmt::make_format_args(args...));
      size_ = N + 1;
    }
  }

  std::string_view view() const noexcept {
    return size_ <= N ? std::string_view(buffer_.data(), size_) : std::string_view(heap_);
  }
  operator std::string_view() const noexcept { return view(); }

  friend bool operator==(const InlineText& a, std::string_view b) noexcept { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const InlineText& t) {
    return out << t.view();
  }

 private:
  std::array<char, N> buffer_{};
  std::size_t size_ = 0;  ///< N + 1 when the text is on the heap
  std::string heap_;
};

}  // namespace vorlane::ui::toolkit
