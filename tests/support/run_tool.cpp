/*
 * Runs the tool through core::run_capturing, with errors folded into the output, and returns its
 * exit status and output.
 */
#include "support/run_tool.hpp"

#include "core/child_process.hpp"

namespace vorlane::test {

ToolResult run_tool(const std::vector<std::string>& argv) {
  core::ChildResult r = core::run_capturing(argv, core::ChildErrors::WithOutput);
  return ToolResult{r.exit_status, std::move(r.output)};
}

}  // namespace vorlane::test
