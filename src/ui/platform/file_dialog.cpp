#include "ui/platform/file_dialog.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "core/child_process.hpp"
#include "ui/platform/character_types.hpp"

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

DialogAnswer dialog_answer(FileDialogKind kind, int exit_status, const std::string& output,
                           std::string_view tool) {
  constexpr int kCancelled = 1;
  if (exit_status == kCancelled) {
    return {};
  }
  if (exit_status != 0) {
    return DialogAnswer::failure(DialogFailure{std::string(tool), exit_status});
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
  // GTK's warnings on standard error are of no use to the user.
  const core::ChildResult r = core::run_capturing(
      zenity_arguments(request, program_), core::ChildErrors::Discard,
      utf8_ctype_environment(environment_ ? *environment_ : process_environment()));
  return dialog_answer(request.kind, r.exit_status, r.output,
                       std::filesystem::path(program_).filename().string());
}

}  // namespace vorlane::ui::platform
