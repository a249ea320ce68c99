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

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  /// Shows the dialog and waits for it. The chosen paths (one, or several
  /// for OpenFiles); empty when cancelled or when no dialog could be shown.
  virtual std::vector<std::filesystem::path> show(const FileDialogRequest& request) = 0;
};

/// The zenity program's arguments for a request, program name first. Each
/// filter lists its extensions in lower and upper case ("*.wav *.WAV").
std::vector<std::string> zenity_arguments(const FileDialogRequest& request,
                                          const std::string& program = "zenity");

/// What a dialog process printed and how it ended, as chosen paths: exit
/// status 0 gives the non-empty lines of `output` (one path per line; a
/// trailing newline is ignored); 1 (cancel) and every other status give none.
std::vector<std::filesystem::path> dialog_answer(int exit_status, const std::string& output);

/// The dialogs through zenity, looked up on PATH.
class ZenityFileDialogs final : public FileDialogs {
 public:
  explicit ZenityFileDialogs(std::string program = "zenity") : program_(std::move(program)) {}
  std::vector<std::filesystem::path> show(const FileDialogRequest& request) override;

 private:
  std::string program_;
};

/// A scripted stand-in: records every request and answers with the queued
/// answers in order; an empty queue answers as a cancel.
class FakeFileDialogs final : public FileDialogs {
 public:
  std::vector<std::filesystem::path> show(const FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) {
      return {};
    }
    auto a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
  std::deque<std::vector<std::filesystem::path>> answers;
  std::vector<FileDialogRequest> requests;
};

}  // namespace vorlane::ui::platform
