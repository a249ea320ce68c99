#pragma once
// What the menus may do with the window, behind an interface so commands can
// be tested with the fake.

#include <vector>

struct SDL_Window;

namespace vorlane::ui::platform {

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void minimise() = 0;
  /// Maximises a normal window, restores a maximised one.
  virtual void toggle_maximise() = 0;
  virtual bool maximised() const = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual bool fullscreen() const = 0;
  /// Ends the event loop after the current frame.
  virtual void request_quit() = 0;
  virtual bool quit_requested() const = 0;
};

class FakeWindowControl final : public WindowControl {
 public:
  enum class Call { Minimise, ToggleMaximise, SetFullscreen, Quit };
  void minimise() override { calls.push_back(Call::Minimise); }
  void toggle_maximise() override {
    calls.push_back(Call::ToggleMaximise);
    is_maximised = !is_maximised;
  }
  bool maximised() const override { return is_maximised; }
  void set_fullscreen(bool on) override {
    calls.push_back(Call::SetFullscreen);
    is_fullscreen = on;
  }
  bool fullscreen() const override { return is_fullscreen; }
  void request_quit() override {
    calls.push_back(Call::Quit);
    quit = true;
  }
  bool quit_requested() const override { return quit; }

  std::vector<Call> calls;
  bool is_maximised = false;
  bool is_fullscreen = false;
  bool quit = false;
};

class SdlWindowControl final : public WindowControl {
 public:
  explicit SdlWindowControl(SDL_Window* window) : window_(window) {}
  void minimise() override;
  void toggle_maximise() override;
  bool maximised() const override;
  void set_fullscreen(bool on) override;
  bool fullscreen() const override;
  void request_quit() override { quit_ = true; }
  bool quit_requested() const override { return quit_; }

 private:
  SDL_Window* window_;
  bool quit_ = false;
};

}  // namespace vorlane::ui::platform
