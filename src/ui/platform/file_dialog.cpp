/*
 * Builds zenity's arguments from a request, runs it as a child process and turns its exit status
 * and printed output into a DialogAnswer, and runs that off the UI thread. A DialogRun puts the
 * request, the stop and the answer slot in one State shared by pointer with the thread's body,
 * which calls run_dialog. run_dialog calls show (for zenity: zenity_arguments, then run_capturing,
 * then dialog_answer), stores the answer under the slot's mutex and asks for a frame. The UI
 * thread polls take_answer; destroying the DialogRun stops the dialog first and then joins the
 * thread.
 */
#include "ui/platform/file_dialog.hpp"

#include <pthread.h>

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
    // The cast to unsigned char is needed because toupper of a negative char, such as a UTF-8
    // byte, is undefined.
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
  // The program name goes first, as the child's argv[0].
  std::vector<std::string> args{program, "--file-selection", "--modal"};
  args.push_back("--title=" + r.title);
  switch (r.kind) {
    case FileDialogKind::OpenFile:
      break;
    case FileDialogKind::OpenFiles:
      args.emplace_back("--multiple");
      // A newline separator puts one path on each line, which is what dialog_answer splits on.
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
  // zenity exits with 1 when the user cancels or closes the dialog.
  constexpr int kCancelled = 1;
  if (exit_status == kCancelled) {
    return {};
  }
  if (exit_status != 0) {
    return DialogAnswer::failure(DialogFailure{std::string(tool), exit_status});
  }
  std::string_view rest(output);
  // Only the single trailing newline is dropped, so "/a/b\n" becomes "/a/b" and a name ending in
  // its own line break keeps it.
  if (rest.ends_with('\n')) {
    rest.remove_suffix(1);
  }
  if (rest.empty()) {
    return {};
  }
  // A leftover line break in a single path is refused rather than cut, because cutting it would
  // name another file.
  if (kind != FileDialogKind::OpenFiles && rest.find('\n') != std::string_view::npos) {
    return DialogAnswer::refusal(kLineBreakInNameText);
  }
  std::vector<std::filesystem::path> paths;
  for (;;) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // An empty line, as in "/a\n\n/b", fails this test and refuses the whole answer.
    if (!line.starts_with('/')) {
      return DialogAnswer::refusal(kNoAbsolutePathText);
    }
    paths.emplace_back(line);
    // The last line has no newline after it, so the loop ends after adding it.
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return paths;
}

DialogAnswer ZenityFileDialogs::show(const FileDialogRequest& request, DialogStop& stop) {
  // GTK's warnings on standard error are of no use to the user.
  const core::ChildResult r = core::run_capturing(
      zenity_arguments(request, program_), core::ChildErrors::Discard,
      utf8_environment(environment_ ? *environment_ : process_environment()), &stop);
  // This is checked before the exit status, so a tool killed through stop gives a cancel and not a
  // failure.
  if (stop.stopped()) {
    return {};  // ended by the program, not answered by the user
  }
  return dialog_answer(request.kind, r.exit_status, r.output,
                       std::filesystem::path(program_).filename().string());
}

void run_dialog(FileDialogs& dialogs, const FileDialogRequest& request, DialogStop& stop,
                DialogSlot& slot, RepaintSink* repaint) {
  DialogAnswer answer;
  try {
    answer = dialogs.show(request, stop);
  } catch (const std::exception& e) {
    // No memory for the arguments or the answer: said, not thrown past the
    // thread.
    answer = DialogAnswer::refusal(e.what());
  }
  // A stop wins even over an answer that came in first, so whoever ended the dialog always sees a
  // cancel.
  if (stop.stopped()) {
    answer = DialogAnswer{};
  }
  {
    // The lock is shared with take_answer on the UI thread.
    const std::lock_guard lock(slot.mutex);
    slot.answer = std::move(answer);
  }
  // The repaint comes after the answer is stored, so the frame it wakes finds the answer.
  if (repaint != nullptr) {
    repaint->request_repaint();
  }
}

DialogRun::Starter DialogRun::own_thread() {
  return [](std::function<void()> body) {
    return std::thread([body = std::move(body)] {
      // Linux allows thread names of at most 15 characters; this one fits.
      pthread_setname_np(pthread_self(), "vorlane-dialog");
      body();
    });
  };
}

DialogRun::DialogRun(std::shared_ptr<FileDialogs> dialogs, FileDialogRequest request,
                     std::shared_ptr<RepaintSink> repaint, const Starter& start)
    : state_(std::make_shared<State>()) {
  state_->request = std::move(request);
  // The body holds its own pointer to the state, so the request, stop and slot outlive the
  // DialogRun if needed.
  auto body = [dialogs = std::move(dialogs), state = state_, repaint = std::move(repaint)] {
    run_dialog(*dialogs, state->request, state->stop, state->slot, repaint.get());
  };
  // With an empty starter the body runs here, and the answer is already in the slot when the
  // constructor returns.
  if (start) {
    thread_ = start(std::move(body));
  } else {
    body();
  }
}

DialogRun::~DialogRun() {
  // Stopping first kills the tool, so the join does not wait for the user to close the dialog.
  stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::optional<DialogAnswer> DialogRun::take_answer() {
  std::optional<DialogAnswer> answer;
  {
    const std::lock_guard lock(state_->slot.mutex);
    // The swap leaves the slot empty, so a second call returns nothing.
    answer.swap(state_->slot.answer);
  }
  // The join waits only once an answer exists; joining earlier would block the UI while the dialog
  // is open.
  if (answer && thread_.joinable()) {
    thread_.join();  // only the wake-up call after the answer may still run
  }
  return answer;
}

}  // namespace vorlane::ui::platform
