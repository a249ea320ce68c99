// The program's entry: prepares the process and hands over to the shell,
// which opens the window and runs until it closes.

#include "core/child_process.hpp"
#include "ui/platform/logging.hpp"
#include "ui/platform/process.hpp"
#include "ui/shell/frame/run_app.hpp"

#include <chrono>

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  namespace platform = vorlane::ui::platform;
  // Before anything opens a file: a launcher may have closed 0-2.
  vorlane::core::open_standard_streams();
  // The updater leaves the replaced executable beside the new one.
  platform::remove_update_leftover(platform::running_executable());
  platform::setup_logging();
  platform::raise_open_file_limit();
  platform::ignore_file_size_signal();
  return vorlane::ui::shell::run_app(argc, argv, start);
}
