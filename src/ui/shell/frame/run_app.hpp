#pragma once
// The shell's entry point: opens the main window and runs it until it
// closes. Returns the process exit status.

#include <chrono>

namespace vorlane::ui::shell {

int run_app(int argc, char** argv, std::chrono::steady_clock::time_point start);

}  // namespace vorlane::ui::shell
