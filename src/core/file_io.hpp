#pragma once
// Whole writes to a file descriptor, and creating a file that replaces
// another without ever following a link. The one home of these rules for the
// project file, the sample cache, the export writer and the updater.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>

#include "core/error.hpp"

namespace vorlane::core {

/// One write system call: bytes written, or -1 with errno set. Tests hand in
/// their own to reach the interrupted, short and empty cases.
using WriteCall = std::function<ssize_t(int fd, const void* data, std::size_t n)>;

/// Writes every byte of `bytes` to `fd`. A write interrupted by a signal is
/// repeated and a short one goes on with the rest; a write that takes nothing
/// at all fails with Io "failed to write whole buffer" instead of being tried
/// forever. Other failures give Io with the system's text.
CoreResult<void> write_all(int fd, std::span<const std::byte> bytes);
/// The same through `call` in place of write(2).
CoreResult<void> write_all(int fd, std::span<const std::byte> bytes, const WriteCall& call);

/// Creates `path` as a new, empty file open for writing (`mode` before the
/// umask), never through a symbolic link: a regular file already there is
/// removed first; a link, a folder or any other kind of file there is left
/// alone and refused with Io. Returns the descriptor (close-on-exec).
CoreResult<int> create_replacing(const std::filesystem::path& path, mode_t mode);

}  // namespace vorlane::core
