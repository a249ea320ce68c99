#pragma once
// Runs an external tool (ffmpeg, sox, flac, ...) from a test with posix_spawn
// and an argv array; never through a shell.

#include <string>
#include <vector>

namespace vorlane::test {

struct ToolResult {
  int exit_code = -1;  // -1 when the tool could not be started or was killed
  std::string output;  // standard output and standard error together
};

/// argv[0] is looked up on PATH.
ToolResult run_tool(const std::vector<std::string>& argv);

}  // namespace vorlane::test
