#pragma once
// The system's file dialogs behind a small interface: open one or several
// files, save a file, choose a folder. The program uses zenity, started as a
// child process with an argument array (never through a shell); tests put a
// scripted fake in its place.
//
// Design notes:
// - Modal: the UI thread waits inside `show` until the dialog closes.
// - A cancelled dialog and a dialog that could not be shown give the same
//   answer (no paths): callers treat both as a cancel.
// - Outside text (titles, the suggested file name) travels as its own
//   argument, so nothing in it is interpreted.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <string>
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

/// What a dialog gave back: the chosen paths (none: cancelled, or no dialog
/// could be shown), or, in `refused`, why its answer cannot be used.
struct DialogAnswer {
  std::vector<std::filesystem::path> paths;
  /// Not empty: the answer was refused (for the user, after the action's
  /// error prefix); `paths` is then empty.
  std::string refused;

  DialogAnswer() = default;
  DialogAnswer(std::vector<std::filesystem::path> chosen) : paths(std::move(chosen)) {}
  DialogAnswer(std::initializer_list<std::filesystem::path> chosen) : paths(chosen) {}
  static DialogAnswer refusal(std::string why) {
    DialogAnswer a;
    a.refused = std::move(why);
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
  /// for OpenFiles); none when cancelled or when no dialog could be shown; a
  /// refusal when the answer is not the absolute path(s) asked for.
  virtual DialogAnswer show(const FileDialogRequest& request) = 0;
};

/// The zenity program's arguments for a request, program name first. Each
/// filter lists its extensions in lower and upper case ("*.wav *.WAV").
std::vector<std::string> zenity_arguments(const FileDialogRequest& request,
                                          const std::string& program = "zenity");

/// What a dialog process printed and how it ended, as chosen paths. Exit
/// status 1 (cancel) and every status but 0 give none. With 0, the one line
/// break zenity ends its answer with is dropped; the rest must be one
/// absolute path, or for OpenFiles absolute paths one per line. A path can
/// hold a line break, so an answer of a single path that still holds one is
/// refused (cutting it would name another file), as is any line that is not
/// an absolute path.
DialogAnswer dialog_answer(FileDialogKind kind, int exit_status, const std::string& output);

/// The dialogs through zenity, looked up on PATH.
class ZenityFileDialogs final : public FileDialogs {
 public:
  explicit ZenityFileDialogs(std::string program = "zenity") : program_(std::move(program)) {}
  DialogAnswer show(const FileDialogRequest& request) override;

 private:
  std::string program_;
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
