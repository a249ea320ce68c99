// Fuzz target: a project file's bytes through the whole reader. Whatever the
// bytes, the load ends with a project or an error, never a crash or a leak,
// and leaves no sample cache file behind once its project is dropped.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "project/project_io.hpp"

namespace {

std::filesystem::path temp_folder() {
  const char* t = std::getenv("TMPDIR");
  return t != nullptr && *t != '\0' ? t : "/tmp";
}

std::size_t count_cache_files(const std::filesystem::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".sf32") {
      ++n;
    }
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = temp_folder();
  static const std::filesystem::path file =
      dir / ("vorlane-fuzz-" + std::to_string(::getpid()) + ".vorlane");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::abort();
  }
  for (std::size_t done = 0; done < size;) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) {
      std::abort();
    }
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);

  const std::size_t before = count_cache_files(dir);
  {
    auto loaded = vorlane::project::load_project_file(file);
    if (loaded) {
      // Whatever loaded can be saved and loaded again.
      const std::filesystem::path again =
          dir / ("vorlane-fuzz-again-" + std::to_string(::getpid()) + ".vorlane");
      if (!vorlane::project::save_project(*loaded, again)) {
        std::abort();
      }
      auto reloaded = vorlane::project::load_project_file(again);
      if (!reloaded || reloaded->tracks.size() != loaded->tracks.size()) {
        std::abort();
      }
      std::filesystem::remove(again);
    }
  }
  if (count_cache_files(dir) != before) {
    std::fprintf(stderr, "sample cache files left behind\n");
    std::abort();
  }
  return 0;
}
