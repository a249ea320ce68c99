#include "ui/platform/file_dialog.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>

extern char** environ;

namespace vorlane::ui::platform {

namespace {

std::string upper_ascii(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

std::string filter_argument(const FileFilter& f) {
  std::string arg = "--file-filter=" + f.name + " |";
  for (const std::string& ext : f.extensions) {
    arg += " *." + ext;
    const std::string up = upper_ascii(ext);
    if (up != ext) {
      arg += " *." + up;
    }
  }
  return arg;
}

/// Runs `args` with standard output captured; the exit status, or -1 when
/// the program could not be started or did not end normally.
int run_capturing(const std::vector<std::string>& args, std::string& output) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    return -1;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  // GTK's warnings are of no use to the user.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    return -1;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out_pipe[0], buf, sizeof(buf));
    if (n > 0) {
      output.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<std::string> zenity_arguments(const FileDialogRequest& r, const std::string& program) {
  std::vector<std::string> args{program, "--file-selection", "--modal"};
  args.push_back("--title=" + r.title);
  switch (r.kind) {
    case FileDialogKind::OpenFile:
      break;
    case FileDialogKind::OpenFiles:
      args.emplace_back("--multiple");
      args.emplace_back("--separator=\n");
      break;
    case FileDialogKind::SaveFile:
      args.emplace_back("--save");
      args.emplace_back("--confirm-overwrite");
      if (!r.suggested_name.empty()) {
        args.push_back("--filename=" + r.suggested_name);
      }
      break;
    case FileDialogKind::Folder:
      args.emplace_back("--directory");
      break;
  }
  for (const FileFilter& f : r.filters) {
    args.push_back(filter_argument(f));
  }
  return args;
}

DialogAnswer dialog_answer(FileDialogKind kind, int exit_status, const std::string& output) {
  if (exit_status != 0) {
    return {};
  }
  std::string_view rest(output);
  if (rest.ends_with('\n')) {
    rest.remove_suffix(1);
  }
  if (rest.empty()) {
    return {};
  }
  if (kind != FileDialogKind::OpenFiles && rest.find('\n') != std::string_view::npos) {
    return DialogAnswer::refusal(kLineBreakInNameText);
  }
  std::vector<std::filesystem::path> paths;
  for (;;) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.starts_with('/')) {
      return DialogAnswer::refusal(kNoAbsolutePathText);
    }
    paths.emplace_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return paths;
}

DialogAnswer ZenityFileDialogs::show(const FileDialogRequest& request) {
  std::string output;
  const int status = run_capturing(zenity_arguments(request, program_), output);
  return dialog_answer(request.kind, status, output);
}

}  // namespace vorlane::ui::platform
