#pragma once
// The periodic chores of the per-frame update, each on its own timer: the
// memory sample (which also starts the one automatic update check), the
// plug-in registry touch, and the output-device watch. A frame where no
// chore is due costs a clock read and a comparison per chore.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/shell/app/app.hpp"

namespace vorlane::ui::shell {

inline constexpr std::chrono::milliseconds kMemoryInterval{1500};
inline constexpr std::chrono::milliseconds kDeviceWatchInterval{1500};
inline constexpr std::chrono::milliseconds kRegistryTouchInterval{350};

/// Whether at least `interval` has passed from `then` to `now`; a clock that
/// reads earlier than `then` counts as no time passed.
bool elapsed_at_least(Instant then, Instant now, std::chrono::nanoseconds interval) noexcept;

/// Milliseconds from `from` to `to`; 0 when `to` is earlier.
double elapsed_ms(Instant from, Instant to) noexcept;

/// The resident set in bytes from the text of /proc/self/statm (its second
/// number, in pages of `page_size` bytes); none when the text does not parse.
std::optional<std::uint64_t> parse_statm_resident(std::string_view statm,
                                                  std::uint64_t page_size) noexcept;

/// The process working set in MiB; 0 when the system query fails.
double working_set_mib();

/// "Đã kết nối CoreAudio · {device} · {rate} kHz" (the watch opened an output
/// where none was open).
std::string watch_connected_toast(std::string_view device, std::uint32_t rate);
/// "CoreAudio tự chuyển → {device} · {rate} kHz" (the watch switched output).
std::string watch_switched_toast(std::string_view device, std::uint32_t rate);

/// Memory sample every 1.5 s; the first one starts the automatic update check.
void run_memory_chore(App& app);
/// Registry touch at most every 0.35 s while any plug-in slot exists.
void run_registry_chore(App& app);
/// Output-device watch every 1.5 s.
void run_output_watch(App& app);

/// The three chores in their order.
void run_chores(App& app);

}  // namespace vorlane::ui::shell
