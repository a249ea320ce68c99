#pragma once
// The system's file dialogs behind a small interface: open one or several
// files, save a file, choose a folder. The program uses zenity, started as a
// child process with an argument array (never through a shell); tests put a
// scripted fake in its place.
//
// Design notes:
// - `show` waits until the dialog closes. The window runs it through a
//   DialogRun, on a thread of its own, so that it keeps drawing (meters,
//   playhead) behind the dialog; the window takes no input meanwhile.
// - A dialog can be ended from another thread (the program is asked to quit
//   while it is open): its tool is killed and the answer is a cancel.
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
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/child_process.hpp"
#include "ui/platform/repaint.hpp"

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

/// Ends a dialog shown on another thread: its tool is killed, or, not yet
/// started, never starts.
using DialogStop = core::ChildStop;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  /// Shows the dialog and waits for it. The chosen paths (one, or several
  /// for OpenFiles); none when cancelled or ended through `stop`; a refusal
  /// when the answer is not the absolute path(s) asked for; a failure when no
  /// dialog could be shown.
  virtual DialogAnswer show(const FileDialogRequest& request, DialogStop& stop) = 0;
  /// The same, with no way to end it early.
  DialogAnswer show(const FileDialogRequest& request) {
    DialogStop stop;
    return show(request, stop);
  }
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
  /// `environment`: what the tool's environment is made from (in a locale
  /// that loads as UTF-8, `utf8_environment`); none: this process's.
  explicit ZenityFileDialogs(std::string program = "zenity",
                             std::optional<std::vector<std::string>> environment = std::nullopt)
      : program_(std::move(program)), environment_(std::move(environment)) {}
  using FileDialogs::show;
  DialogAnswer show(const FileDialogRequest& request, DialogStop& stop) override;

 private:
  std::string program_;
  std::optional<std::vector<std::string>> environment_;
};

/// A scripted stand-in: records every request and answers with the queued
/// answers in order; an empty queue answers as a cancel.
class FakeFileDialogs final : public FileDialogs {
 public:
  using FileDialogs::show;
  DialogAnswer show(const FileDialogRequest& request, DialogStop& /*stop*/) override {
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

/// Where a dialog's thread leaves its answer for the UI thread.
struct DialogSlot {
  std::mutex mutex;
  std::optional<DialogAnswer> answer;  ///< set once the dialog has returned
};

/// The body of a dialog's thread: shows `request` until the user answers or
/// `stop` ends it (the answer is then a cancel), leaves the answer in `slot`
/// and asks for a frame (`repaint` may be null).
void run_dialog(FileDialogs& dialogs, const FileDialogRequest& request, DialogStop& stop,
                DialogSlot& slot, RepaintSink* repaint);

/// A file dialog open off the UI thread, so that the window keeps drawing
/// behind it. Owned on the UI thread; destroying it ends the dialog (its
/// tool is killed) and joins the thread, which holds only what it shares
/// with this object.
class DialogRun {
 public:
  /// Runs a dialog's body on a new thread, which the DialogRun joins; an
  /// empty starter runs it at once on the calling thread (tests).
  using Starter = std::function<std::thread(std::function<void()>)>;
  /// A starter that gives the body a thread of its own.
  static Starter own_thread();

  DialogRun(std::shared_ptr<FileDialogs> dialogs, FileDialogRequest request,
            std::shared_ptr<RepaintSink> repaint, const Starter& start);
  ~DialogRun();
  DialogRun(const DialogRun&) = delete;
  DialogRun& operator=(const DialogRun&) = delete;

  /// The answer once the dialog has returned (its thread is then joined);
  /// none while it is open, and after it was taken.
  std::optional<DialogAnswer> take_answer();
  /// Ends the dialog: its tool is killed, or never starts; it then answers
  /// with a cancel.
  void stop() { state_->stop.stop(); }
  bool stopped() const { return state_->stop.stopped(); }

 private:
  struct State {
    FileDialogRequest request;
    DialogStop stop;
    DialogSlot slot;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace vorlane::ui::platform
