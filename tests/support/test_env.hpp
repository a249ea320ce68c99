#pragma once
// Test aids shared by every suite: the per-test temp folders set up by the
// test main, counting leftover cache files, reading back files the code under
// test wrote, and scoped environment changes.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::test {

/// The folder the running test uses as TMPDIR (fresh and empty at its start).
const std::filesystem::path& temp_dir();

/// Number of regular files directly in `dir` whose name ends with `suffix`.
std::size_t count_files(const std::filesystem::path& dir, const std::string& suffix);

/// Number of `.sf32` sample cache files left in this test's TMPDIR.
inline std::size_t count_sf32() {
  return count_files(temp_dir(), ".sf32");
}

/// The bytes of `file`; "" when it cannot be read.
std::string read_file(const std::filesystem::path& file);

/// The bytes of the settings file `name` in the app data folder; nullopt when
/// it was never written (or there is no app data folder).
std::optional<std::string> setting_text(std::string_view name);

/// A stand-in for a dialog tool, made as a script in the temp folder. Once it
/// runs it writes its process id into the FIFO `started` (the write waits
/// until the test reads it). A silent tool then waits for ever; a waiting
/// tool reads one line from the FIFO `answer`, prints it and exits 0.
struct ScriptTool {
  std::filesystem::path script;
  std::filesystem::path started;
  std::filesystem::path answer;
};
ScriptTool make_silent_tool(const std::string& name);
ScriptTool make_waiting_tool(const std::string& name);
/// The process id the tool wrote once it started; 0 when it did not start
/// within `bound`.
pid_t started_tool(const ScriptTool& tool,
                   std::chrono::milliseconds bound = std::chrono::seconds(60));
/// Hands a started waiting tool the line `text`; false when it could not.
bool answer_tool(const ScriptTool& tool, std::string_view text);
/// Whether no process `pid` exists any more (ended and reaped).
bool process_gone(pid_t pid);

/// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// Sets the process's umask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

/// The permission bits of `path` (not following a link).
mode_t file_mode(const std::filesystem::path& path);

/// Moves the modification time of `path` (not following a link) `age` back
/// from now (ahead of now when `age` is negative); false when the system
/// refuses.
bool backdate_file(const std::filesystem::path& path, std::chrono::seconds age);

/// A group other than the process's own that it may give a file it owns
/// (as root any, 12345; otherwise one of the user's other groups); none
/// when there is no such group.
std::optional<gid_t> another_group();

/// For a copy of the test process (a death test's child): works from
/// `folder` and, when running as root, takes up the rights of the plain
/// user `user` for good (who may not pass through the test's own folders,
/// hence the folder first). False when either is refused.
bool become_plain_user(uid_t user, const std::filesystem::path& folder);

}  // namespace vorlane::test
