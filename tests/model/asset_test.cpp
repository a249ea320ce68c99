/*
 * Exercises the sample cache: temporary .sf32 files, byte sinks that can skip ahead, the buffering
 * CacheWriter, opening a file as a shared asset handle, and the failure paths. Files come from
 * create_cache_file and are filled either directly with write or through open_cache_sink and
 * CacheWriter. They are then read with open_sample_cache, or built whole by write_sample_cache.
 * Most tests end with count_sf32 to show that every failure and every dropped last handle removes
 * its file. The id tests use peek_next_asset_id to show that a failure takes no asset id.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "model/asset.hpp"
#include "support/test_env.hpp"

namespace vorlane::model {
using core::CoreError;
using core::CoreResult;

namespace {

using test::count_sf32;

// A cache file holding `bytes` bytes of the given floats (truncated or padded).
CacheFile cache_with(const std::vector<float>& samples, std::size_t bytes) {
  auto f = create_cache_file();
  EXPECT_TRUE(f.has_value());
  // The buffer is zero-filled to `bytes`, so short samples leave zero padding and long ones are
  // cut; e.g. two floats with bytes 7 give seven bytes, one short of two whole samples.
  std::vector<unsigned char> raw(bytes, 0);
  if (!samples.empty() && bytes > 0) {
    // Each float is four bytes; the min keeps the copy inside both the source vector and the
    // buffer.
    std::memcpy(raw.data(), samples.data(), std::min(bytes, samples.size() * 4));
  }
  EXPECT_EQ(::write(f->fd(), raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
  // The caller takes ownership of the file, and with it the deletion that happens when the file is
  // dropped.
  return std::move(*f);
}

TEST(SampleCache, ASkipLeavesAHoleInTheFileAndGoesThroughAPipeAsZeros) {
  // A recording's dropped frames are skipped: in a file the skip must not
  // spend the disk's time writing zeros; a pipe cannot hold a hole, so it
  // gets the zeros instead of failing the take.
  constexpr std::uint64_t kSkip = 64ull << 20;
  auto file = create_cache_file();
  ASSERT_TRUE(file.has_value());
  {
    // The sink lives in its own scope, so it is destroyed before fstat and pread look at the file.
    auto sink = open_cache_sink(*file);
    ASSERT_TRUE(sink.has_value());
    const float one = 1.0f;
    ASSERT_TRUE((*sink)->skip(kSkip).has_value());
    ASSERT_TRUE((*sink)->write_all(std::as_bytes(std::span(&one, 1))).has_value());
  }
  struct stat st {};
  ASSERT_EQ(::fstat(file->fd(), &st), 0);
  // The skip moved the position without data and four bytes followed, so the size is 64 MiB plus
  // 4.
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kSkip + 4);
  // st_blocks is counted in 512-byte units; less than 1 MiB allocated for a 64 MiB size means the
  // gap is a hole, not written zeros.
  EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{1} << 20)
      << "the skipped bytes were written";
  float back = 0.0f;
  // Reading at offset kSkip shows the float landed after the gap, not at its start.
  ASSERT_EQ(::pread(file->fd(), &back, 4, static_cast<off_t>(kSkip)), 4);
  EXPECT_EQ(back, 1.0f);

  int ends[2];
  // A pipe cannot seek, so FdSink on its write end has to emit the five skipped bytes as zeros.
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  {
    FdSink pipe_sink(ends[1]);
    const char tail = 'x';
    ASSERT_TRUE(pipe_sink.skip(5).has_value());
    ASSERT_TRUE(pipe_sink.write_all(std::as_bytes(std::span(&tail, 1))).has_value());
  }  // closes the writing end
  char got[8] = {};
  // Asking for 8 and getting 6 shows exactly the five zeros and 'x' were sent; the closed write
  // end ends the stream there.
  EXPECT_EQ(::read(ends[0], got, sizeof got), 6);
  EXPECT_EQ(std::string(got, 6), std::string("\0\0\0\0\0x", 6));
  ::close(ends[0]);
}

// Write system calls this thread has made so far (write, writev and pwrite
// all count), as the system keeps them; none where it does not.
std::optional<std::uint64_t> write_calls_of_this_thread() {
  // Systems without per-thread I/O accounting have no such file, which gives nullopt rather than a
  // count.
  const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  char text[1024] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  // text was zero-filled and the read leaves one byte spare, so the buffer is always
  // NUL-terminated for strstr.
  const char* at = n > 0 ? std::strstr(text, "syscw:") : nullptr;
  if (at == nullptr) {
    return std::nullopt;
  }
  // Skips the six characters of "syscw:"; strtoull passes over the whitespace before the number.
  return std::strtoull(at + 6, nullptr, 10);
}

TEST(SampleCache, AJoinedAppendThatDoesNotFitReachesTheFileInOneWriteCall) {
  // On storage that charges by the call, a writer that has fallen behind
  // catches up only if the buffer and the samples it could not hold go out
  // in one call: two calls kept 61% of a 30 s take where one keeps it all.
  // Counted at the cache file's own descriptor, which the sinks tests put
  // in its place never reach.
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  // Probe: one write to /dev/null must raise the count by exactly one, or the counter cannot be
  // relied on and the test is skipped.
  const auto probe_before = write_calls_of_this_thread();
  const char probe = 'x';
  ASSERT_EQ(::write(null_fd, &probe, 1), 1);
  const auto probe_after = write_calls_of_this_thread();
  ::close(null_fd);
  if (!probe_before || !probe_after || *probe_after != *probe_before + 1) {
    GTEST_SKIP() << "this system does not count a thread's write calls in "
                    "/proc/thread-self/io";
  }

  auto file = create_cache_file();
  ASSERT_TRUE(file.has_value());
  auto sink = open_cache_sink(*file);
  ASSERT_TRUE(sink.has_value());
  CacheWriter writer(std::move(*sink));
  // A few samples held, then a whole buffer's worth: it cannot fit beside
  // them, so both go out now.
  std::vector<float> held(1000);
  // late holds exactly one buffer of floats, so with 1000 samples already held it cannot fit and
  // forces the joined write.
  std::vector<float> late(kCacheWriteBufferBytes / sizeof(float));
  for (std::size_t i = 0; i < held.size(); ++i) {
    // Held values count up from 0 and late ones down from -1, so any loss or reordering shows in
    // the final comparison.
    held[i] = static_cast<float>(i);
  }
  for (std::size_t i = 0; i < late.size(); ++i) {
    late[i] = -static_cast<float>(i + 1);
  }
  ASSERT_TRUE(writer.append(held).has_value());
  struct stat st {};
  ASSERT_EQ(::fstat(file->fd(), &st), 0);
  // Size 0 shows the held samples are still in memory, so the count below measures held and late
  // data leaving together.
  ASSERT_EQ(st.st_size, 0) << "the held samples were written before the joined append";

  // The probe showed the counter readable, so the optional has a value here.
  const std::uint64_t before = *write_calls_of_this_thread();
  ASSERT_TRUE(writer.append_joined(late).has_value());
  const std::uint64_t after = *write_calls_of_this_thread();
  EXPECT_EQ(after - before, 1u) << "write calls for one joined append";

  // finish sends whatever is still buffered, so the file is complete before the read-back.
  ASSERT_TRUE(writer.finish().has_value());
  std::vector<float> want = held;
  want.insert(want.end(), late.begin(), late.end());
  // One slot too many: pread returning exactly the written byte count shows there is nothing after
  // the samples.
  std::vector<float> back(want.size() + 1);
  const auto bytes = static_cast<ssize_t>(want.size() * sizeof(float));
  ASSERT_EQ(::pread(file->fd(), back.data(), back.size() * sizeof(float), 0), bytes);
  back.pop_back();
  EXPECT_EQ(back, want);
}

TEST(SampleCache, CreateNamesAndPlacesTheFile) {
  auto f = create_cache_file();
  ASSERT_TRUE(f.has_value());
  const std::string name = f->path().filename().string();
  // Four characters of ".tmp", six random alphanumerics, then the thirteen of ".vorlane.sf32".
  ASSERT_EQ(name.size(), 4u + 6u + 13u);
  EXPECT_EQ(name.substr(0, 4), ".tmp");
  EXPECT_EQ(name.substr(10), ".vorlane.sf32");
  for (char c : name.substr(4, 6)) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
  }
  EXPECT_EQ(f->path().parent_path(), test::temp_dir());
  const auto perms = std::filesystem::status(f->path()).permissions();
  // Exactly owner read and write; any group or other bit fails the comparison.
  EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(count_sf32(), 1u);
  { CacheFile dropped = std::move(*f); }
  EXPECT_EQ(count_sf32(), 0u);
}

TEST(SampleCache, OpenReadsSamplesAndDeletesFileWithLastHandle) {
  const std::vector<float> data{0.5f, -0.5f, 0.25f, NAN, 1.0f, -1.0f};
  // Two channels by three frames need 24 bytes; the file has 36, and the last 12 must not become
  // samples.
  auto a = open_sample_cache("clip", std::filesystem::path("/x/y.wav"), 44100, 2, 3,
                             cache_with(data, data.size() * 4 + 12));  // extra bytes ignored
  ASSERT_TRUE(a.has_value()) << a.error().display();
  AssetHandle h = std::move(*a);
  EXPECT_EQ(h->name(), "clip");
  EXPECT_EQ(h->source_path(), std::filesystem::path("/x/y.wav"));
  EXPECT_EQ(h->sample_rate(), 44100u);
  EXPECT_EQ(h->channels(), 2);
  EXPECT_EQ(h->total_frames(), 3u);
  ASSERT_EQ(h->samples().size(), 6u);
  EXPECT_EQ(h->samples()[0], 0.5f);
  EXPECT_TRUE(std::isnan(h->samples()[3]));  // stored unchanged
  EXPECT_EQ(h->peaks().levels.size(), 5u);
  const auto path = h->cache_file().path();
  EXPECT_TRUE(std::filesystem::exists(path));
  // Copies share ownership; the file stays until the last copy is reset.
  AssetHandle second = h;
  h.reset();
  EXPECT_TRUE(std::filesystem::exists(path));
  second.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(count_sf32(), 0u);
}

TEST(SampleCache, ChannelsAndRatesAreCorrected) {
  struct Case {
    std::uint32_t rate_in;
    std::uint32_t rate_out;
  };
  // Rates below 8000 come back as 8000 and others unchanged: 0 and 44 give 8000, 8001 stays 8001.
  for (const Case c : {Case{0, 8000}, Case{44, 8000}, Case{8000, 8000}, Case{8001, 8001}}) {
    // Zero channels read as one, so four frames need four floats, the 16 bytes given.
    auto a = open_sample_cache("m", std::nullopt, c.rate_in, 0, 4, cache_with({1, 2, 3, 4}, 16));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ((*a)->sample_rate(), c.rate_out);
    EXPECT_EQ((*a)->channels(), 1);  // 0 is taken as 1
    EXPECT_EQ((*a)->samples().size(), 4u);
  }
  EXPECT_EQ(count_sf32(), 0u);
}

TEST(SampleCache, ZeroFramesHasNoMappingAndNoPeaks) {
  // With zero frames the eight bytes in the file are ignored and nothing is exposed.
  auto a = open_sample_cache("empty", std::nullopt, 48000, 2, 0, cache_with({1, 2}, 8));
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE((*a)->samples().empty());
  EXPECT_TRUE((*a)->peaks().empty());
  EXPECT_EQ((*a)->total_frames(), 0u);
}

TEST(SampleCache, FailuresDeleteTheFileAndTakeNoId) {
  // This asset takes an id so the last check can show that the failures in between took none.
  auto first = write_sample_cache("a", 48000, std::vector<float>{1}, std::vector<float>{1});
  ASSERT_TRUE(first.has_value());
  const std::uint64_t id0 = (*first)->id();

  // One frame of two channels needs 8 bytes; 7 is one short, so Decode is reported.
  auto trunc = open_sample_cache("t", std::nullopt, 48000, 2, 1, cache_with({1, 2}, 7));
  ASSERT_FALSE(trunc.has_value());
  EXPECT_EQ(trunc.error().kind(), CoreError::Kind::Decode);
  EXPECT_EQ(trunc.error().text(), "PCM cache truncated: expected 8 bytes, got 7");

  auto empty_file = open_sample_cache("t", std::nullopt, 48000, 2, 5, cache_with({}, 0));
  ASSERT_FALSE(empty_file.has_value());
  // 5 frames × 2 channels × 4 bytes = 40 bytes expected.
  EXPECT_EQ(empty_file.error().text(), "PCM cache truncated: expected 40 bytes, got 0");

  // Each case pushes frames × channels × 4 to 2^64 or beyond: 2^62×1×4 and 2^61×2×4 both equal
  // 2^64. The file is empty, yet overflow is reported rather than truncation.
  for (auto [frames, ch] : {std::pair<std::uint64_t, std::uint16_t>{UINT64_MAX, 2},
                            {std::uint64_t{1} << 62, 1},
                            {std::uint64_t{1} << 61, 2}}) {
    auto big = open_sample_cache("o", std::nullopt, 48000, ch, frames, cache_with({}, 0));
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error(), CoreError::invalid_edit("Audio size overflow"));
  }
  EXPECT_EQ(count_sf32(), 1u);  // only the first asset's file

  auto next = write_sample_cache("b", 48000, std::vector<float>{1}, std::vector<float>{1});
  ASSERT_TRUE(next.has_value());
  // The ids are consecutive because the failed opens took none.
  EXPECT_EQ((*next)->id(), id0 + 1);
}

TEST(SampleCache, WriteInterleavesTheShorterLength) {
  const std::vector<float> l{1, 2, 3};
  const std::vector<float> r{-1, -2, -3, -4, -5};
  // l has 3 frames and r has 5, so only 3 are written: 3 × 2 channels × 4 bytes = 24.
  auto a = write_sample_cache("w", 22050, l, r);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)->total_frames(), 3u);
  EXPECT_EQ((*a)->channels(), 2);
  EXPECT_EQ(std::filesystem::file_size((*a)->cache_file().path()), 24u);
  const std::vector<float> got((*a)->samples().begin(), (*a)->samples().end());
  EXPECT_EQ(got, (std::vector<float>{1, -1, 2, -2, 3, -3}));
}

TEST(SampleCache, WriteSpansManyBlocksAndBuffers) {
  // 100000 frames: several 2048-frame blocks and more than one 256 KiB buffer.
  std::vector<float> l(100000);
  std::vector<float> r(100000);
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i] = static_cast<float>(i);
    r[i] = -static_cast<float>(i);
  }
  auto a = write_sample_cache("big", 48000, l, r);
  ASSERT_TRUE(a.has_value());
  const auto s = (*a)->samples();
  ASSERT_EQ(s.size(), 200000u);
  // A stride of 997 samples frames across block and buffer edges without checking all of them.
  for (std::size_t i = 0; i < l.size(); i += 997) {
    ASSERT_EQ(s[2 * i], l[i]);
    ASSERT_EQ(s[2 * i + 1], r[i]);
  }
}

// Every write fails, which drives the write-error path after the file was created.
class FailingSink final : public ByteSink {
 public:
  CoreResult<void> write_all(std::span<const std::byte>) override {
    return std::unexpected(CoreError::io("No space left on device"));
  }
};

TEST(SampleCache, WriteFailureLeavesNothing) {
  // The next id is read first, so the end can show that neither failure used it.
  const std::uint64_t id = peek_next_asset_id();
  std::vector<float> l(10, 0.5f);
  SinkOpener failing_write = [](const CacheFile&) -> CoreResult<std::unique_ptr<ByteSink>> {
    return std::make_unique<FailingSink>();
  };
  SinkOpener failing_open = [](const CacheFile&) -> CoreResult<std::unique_ptr<ByteSink>> {
    return std::unexpected(CoreError::io("cannot reopen"));
  };
  // One opener fails on the first write and the other cannot open a sink at all; both must report
  // Io and leave no file.
  for (const SinkOpener* op : {&failing_write, &failing_open}) {
    auto a = write_sample_cache("x", 48000, l, l, *op);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().kind(), CoreError::Kind::Io);
    EXPECT_EQ(count_sf32(), 0u);
  }
  EXPECT_EQ(peek_next_asset_id(), id);
}

}  // namespace
}  // namespace vorlane::model
