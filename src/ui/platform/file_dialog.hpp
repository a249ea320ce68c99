#pragma once
// The system's file dialogs behind a small interface: open one or several
// files, save a file, choose a folder. The program uses zenity, started as a
// child process with an argument array (never through a shell); tests put a
// scripted fake in its place.
//
// Design notes:
// - Modal: the UI thread waits inside `show` until the dialog closes.
// - A cancelled dialog gives no paths; a dialog tool that failed (could not
//   be started, or ended other than by a choice or a cancel) says so, so the
//   user hears why nothing opened.
// - Outside text (titles, the suggested file name) travels as its own
//   argument, so nothing in it is interpreted.
// - The tool starts in a UTF-8 locale whatever the user's is: GTK converts
//   its arguments from the locale's character set and gives up on a title
//   it cannot convert (any non-ASCII one in the C locale).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::ui::platform {

enum class FileDialogKind : std::uint8_t { OpenFile = 0, OpenFiles = 1, SaveFile = 2, Folder = 3 };

/// One filter: a name and the extensions it shows (without dots).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::OpenFile;
  std::string title;
  std::vector<FileFilter> filters;
  /// The file name the save dialog starts with; empty: none.
  std::string suggested_name;
  bool operator==(const FileDialogRequest&) const = default;
};

/// A dialog tool that gave no answer: which one, and how it ended.
struct DialogFailure {
  std::string tool;      ///< the program's file name, e.g. "zenity"
  int exit_status = -1;  ///< -1: it could not be started or did not end normally
  bool operator==(const DialogFailure&) const = default;
};

/// What a dialog gave back: the chosen paths (none: cancelled), or, in
/// `refused`, why its answer cannot be used, or, in `failed`, the tool that
/// could not show it.
struct DialogAnswer {
  std::vector<std::filesystem::path> paths;
  /// Not empty: the answer was refused (for the user, after the action's
  /// error prefix); `paths` is then empty.
  std::string refused;
  /// Set: no dialog could be shown; `paths` is then empty.
  std::optional<DialogFailure> failed;

  DialogAnswer() = default;
  DialogAnswer(std::vector<std::filesystem::path> chosen) : paths(std::move(chosen)) {}
  DialogAnswer(std::initializer_list<std::filesystem::path> chosen) : paths(chosen) {}
  static DialogAnswer refusal(std::string why) {
    DialogAnswer a;
    a.refused = std::move(why);
    return a;
  }
  static DialogAnswer failure(DialogFailure why) {
    DialogAnswer a;
    a.failed = std::move(why);
    return a;
  }
};

/// Refusals of answers that are not the absolute paths asked for.
inline constexpr const char* kLineBreakInNameText =
    "the chosen name contains a line break; choose a name without one";
inline constexpr const char* kNoAbsolutePathText =
    "the file dialog did not answer with an absolute path";

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  /// Shows the dialog and waits for it. The chosen paths (one, or several
  /// for OpenFiles); none when cancelled; a refusal when the answer is not
  /// the absolute path(s) asked for; a failure when no dialog could be shown.
  virtual DialogAnswer show(const FileDialogRequest& request) = 0;
};

/// The zenity program's arguments for a request, program name first. Each
/// filter lists its extensions in lower and upper case ("*.wav *.WAV").
std::vector<std::string> zenity_arguments(const FileDialogRequest& request,
                                          const std::string& program = "zenity");

/// What the dialog tool `tool` printed and how it ended, as chosen paths.
/// Exit status 1 is a cancel (no paths); any status but 0 and 1 (-1: not
/// started, or killed) is a failure of the tool. With 0, the one line break
/// zenity ends its answer with is dropped; the rest must be one absolute
/// path, or for OpenFiles absolute paths one per line. A path can hold a
/// line break, so an answer of a single path that still holds one is
/// refused (cutting it would name another file), as is any line that is not
/// an absolute path.
DialogAnswer dialog_answer(FileDialogKind kind, int exit_status, const std::string& output,
                           std::string_view tool = "zenity");

/// The dialogs through zenity, looked up on PATH.
class ZenityFileDialogs final : public FileDialogs {
 public:
  /// `environment`: what the tool's environment is made from (with UTF-8
  /// character types, `utf8_ctype_environment`); none: this process's.
  explicit ZenityFileDialogs(std::string program = "zenity",
                             std::optional<std::vector<std::string>> environment = std::nullopt)
      : program_(std::move(program)), environment_(std::move(environment)) {}
  DialogAnswer show(const FileDialogRequest& request) override;

 private:
  std::string program_;
  std::optional<std::vector<std::string>> environment_;
};

/// A scripted stand-in: records every request and answers with the queued
/// answers in order; an empty queue answers as a cancel.
class FakeFileDialogs final : public FileDialogs {
 public:
  DialogAnswer show(const FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) {
      return {};
    }
    auto a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
  std::deque<DialogAnswer> answers;
  std::vector<FileDialogRequest> requests;
};

}  // namespace vorlane::ui::platform
