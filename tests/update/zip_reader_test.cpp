#include "update/zip_reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "support/memory_probes.hpp"
#include "support/zip_builder.hpp"

namespace vorlane::update {
namespace {

using test::build_zip;
using test::BuiltZip;
using test::Bytes;
using test::bytes_of;
using test::poke;
using test::zip_entry;
using test::ZipEntry;

constexpr std::string_view kSuffix = "vorlane.exe";

Bytes program_bytes(std::size_t n = 5000) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
  }
  return b;
}

std::expected<Bytes, std::string> extract(const Bytes& zip) {
  return extract_zip_entry_by_suffix(zip, kSuffix);
}

TEST(ZipReader, ExtractsStoredAndDeflatedEntries) {
  const Bytes program = program_bytes();
  for (const std::uint16_t method : {0, 8}) {
    ZipEntry readme = zip_entry("readme.txt", bytes_of("hello"), method);
    ZipEntry exe = zip_entry("Vorlane.exe", program, method);
    const BuiltZip z = build_zip({readme, exe});
    const auto got = extract(z.bytes);
    ASSERT_TRUE(got) << "method " << method << ": " << got.error();
    EXPECT_EQ(*got, program) << "method " << method;
  }
}

TEST(ZipReader, EmptyEntryAndDataDescriptorForms) {
  ZipEntry empty = zip_entry("vorlane.exe", {}, 0);
  const auto a = extract(build_zip({empty}).bytes);
  ASSERT_TRUE(a) << a.error();
  EXPECT_TRUE(a->empty());

  // Sizes and CRC only in the central directory; the local header has its
  // own extra field of another length.
  ZipEntry described = zip_entry("vorlane.exe", program_bytes(777), 8);
  described.zero_local_sizes = true;
  described.local_extra = Bytes(13, 0xAB);
  described.central_extra = Bytes(4, 0xCD);
  described.comment = "entry comment";
  const auto b = extract(build_zip({zip_entry("a.txt", bytes_of("x")), described}).bytes);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*b, program_bytes(777));
}

TEST(ZipReader, EntryNameMatchRules) {
  struct Case {
    std::vector<std::string> names;
    int expected;  // index of the entry taken, -1 for none
  };
  const Case cases[] = {
      {{"Vorlane.exe"}, 0},
      {{"readme.txt", "App/VORLANE.EXE"}, 1},
      {{"oldvorlane.exe"}, 0},
      {{"../../vorlane.exe"}, 0},  // a name is only compared, never a path
      {{std::string("\xFF\xFE", 2) + "vorlane.exe"}, 0},
      {{"vorlane.exe.txt", "vorlane.ex", "vorlane.exe/"}, -1},
      {{"vorlane.exe", "b/vorlane.exe"}, 0},
      {{"x.txt", "one/Vorlane.exe", "two/vorlane.exe"}, 1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    std::vector<ZipEntry> entries;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      entries.push_back(zip_entry(c.names[i], bytes_of("entry " + std::to_string(i)), 8));
    }
    const auto got = extract(build_zip(entries).bytes);
    if (c.expected < 0) {
      ASSERT_FALSE(got) << c.names.size();
      EXPECT_EQ(got.error(), "Entry ending with 'vorlane.exe' not found in update ZIP.");
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, bytes_of("entry " + std::to_string(c.expected)));
    }
  }
}

TEST(ZipReader, EndRecordSearchBehindAComment) {
  const ZipEntry exe = zip_entry("vorlane.exe", program_bytes(100), 0);
  // The longest comment a record can declare: still found.
  const std::string longest(65535, 'c');
  auto found = extract(build_zip({exe}, longest).bytes);
  ASSERT_TRUE(found) << found.error();

  // A comment that contains a fake signature after the real record: the
  // first hit from the end wins, and here it points at nothing valid.
  Bytes fake = build_zip({exe}).bytes;
  const Bytes decoy = build_zip({}).bytes;  // a bare end record, 0 entries
  poke(fake, fake.size() - 2, static_cast<std::uint32_t>(decoy.size()), 2);
  fake.insert(fake.end(), decoy.begin(), decoy.end());
  auto decoyed = extract(fake);
  ASSERT_FALSE(decoyed);
  EXPECT_EQ(decoyed.error(), "Entry ending with 'vorlane.exe' not found in update ZIP.");

  // One byte beyond the longest comment: the record is out of reach.
  Bytes far = build_zip({exe}, longest).bytes;
  far.push_back('c');
  auto lost = extract(far);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), "ZIP End-of-Central-Directory signature not found.");
}

TEST(ZipReader, RefusesDamagedArchivesWithTheirTexts) {
  const Bytes program = program_bytes();
  const ZipEntry stored = zip_entry("vorlane.exe", program, 0);
  const ZipEntry deflated = zip_entry("vorlane.exe", program, 8);
  const BuiltZip s = build_zip({stored});
  const BuiltZip d = build_zip({deflated});
  const std::size_t s_central = s.central_offsets[0];
  const std::size_t s_local = s.local_offsets[0];

  struct Case {
    const char* what;
    std::function<Bytes()> make;
    std::string error;  // exact text, or a prefix when it ends with ": "
  };
  const std::vector<Case> cases = {
      {"empty", [] { return Bytes{}; }, "Archive is too small to be a valid ZIP."},
      {"21 bytes", [] { return Bytes(21, 0); }, "Archive is too small to be a valid ZIP."},
      {"no end record", [] { return Bytes(100, 0x50); },
       "ZIP End-of-Central-Directory signature not found."},
      {"directory offset past the end",
       [&] {
         Bytes b = s.bytes;
         poke(b, s.eocd_offset + 16, 0xFFFFFFF0u, 4);
         return b;
       },
       "Corrupt ZIP Central Directory header."},
      {"directory header cut by the end record",
       [&] {
         Bytes b = s.bytes;
         poke(b, s.eocd_offset + 16, static_cast<std::uint32_t>(b.size() - 40), 4);
         return b;
       },
       "Corrupt ZIP Central Directory header."},
      {"bad directory signature",
       [&] {
         Bytes b = s.bytes;
         poke(b, s_central, 0x02014B51, 4);
         return b;
       },
       "Corrupt ZIP Central Directory header."},
      {"more entries than present",
       [&] {
         Bytes b = build_zip({zip_entry("a.txt", bytes_of("a"))}).bytes;
         poke(b, b.size() - 22 + 10, 2, 2);
         return b;
       },
       "Corrupt ZIP Central Directory header."},
      {"cut name",
       [&] {
         Bytes b = s.bytes;
         poke(b, s_central + 28, 0xFFFF, 2);
         return b;
       },
       "Truncated ZIP entry filename."},
      {"local header offset past the end",
       [&] {
         Bytes b = s.bytes;
         poke(b, s_central + 42, static_cast<std::uint32_t>(b.size() - 29), 4);
         return b;
       },
       "Invalid ZIP Local File Header."},
      {"local offset at 4 GiB",
       [&] {
         Bytes b = s.bytes;
         poke(b, s_central + 42, 0xFFFFFFFFu, 4);
         return b;
       },
       "Invalid ZIP Local File Header."},
      {"bad local signature",
       [&] {
         Bytes b = s.bytes;
         poke(b, s_local, 0x04034B55, 4);
         return b;
       },
       "Invalid ZIP Local File Header."},
      {"local extra length past the end",
       [&] {
         Bytes b = s.bytes;
         poke(b, s_local + 28, 0xFFFF, 2);
         return b;
       },
       "Truncated ZIP compressed payload."},
      {"compressed size past the end",
       [&] {
         ZipEntry e = stored;
         e.compressed_size = 0xFFFFFFFFu;
         return build_zip({e}).bytes;
       },
       "Truncated ZIP compressed payload."},
      {"unknown method",
       [&] {
         ZipEntry e = stored;
         e.method = 12;
         return build_zip({e}).bytes;
       },
       "Unsupported ZIP compression method: 12"},
      {"stored sizes differ",
       [&] {
         ZipEntry e = stored;
         e.uncompressed_size = static_cast<std::uint32_t>(program.size() + 1);
         return build_zip({e}).bytes;
       },
       "ZIP uncompressed size mismatch."},
      {"stored entry declares 4 GiB",
       [&] {
         ZipEntry e = stored;
         e.uncompressed_size = 0xFFFFFFFFu;
         return build_zip({e}).bytes;
       },
       "ZIP entry is too large (4294967295 bytes; at most 536870912)."},
      {"deflated, fewer bytes than declared",
       [&] {
         ZipEntry e = deflated;
         e.uncompressed_size = static_cast<std::uint32_t>(program.size() + 10);
         return build_zip({e}).bytes;
       },
       "ZIP uncompressed size mismatch."},
      {"deflated, more bytes than declared",
       [&] {
         ZipEntry e = deflated;
         e.uncompressed_size = static_cast<std::uint32_t>(program.size() - 1);
         return build_zip({e}).bytes;
       },
       "ZIP uncompressed size mismatch."},
      {"deflated entry declares 4 GiB",
       [&] {
         ZipEntry e = deflated;
         e.uncompressed_size = 0xFFFFFFFFu;
         return build_zip({e}).bytes;
       },
       "ZIP entry is too large (4294967295 bytes; at most 536870912)."},
      {"crc differs",
       [&] {
         ZipEntry e = deflated;
         e.crc = test::crc_of(program) ^ 1u;
         return build_zip({e}).bytes;
       },
       "ZIP entry CRC-32 checksum mismatch."},
      {"deflate stream cut short",
       [&] {
         ZipEntry e = deflated;
         Bytes cut = test::deflate_raw(program);
         cut.resize(cut.size() / 2);
         e.payload = cut;
         return build_zip({e}).bytes;
       },
       "ZIP DEFLATE decompression failed: "},
      {"damaged deflate data",
       [&] {
         ZipEntry e = deflated;
         e.payload = Bytes(64, 0xFF);  // block type 3 does not exist
         return build_zip({e}).bytes;
       },
       "ZIP DEFLATE decompression failed: "},
  };
  for (const Case& c : cases) {
    const auto got = extract(c.make());
    ASSERT_FALSE(got) << c.what;
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(got.error().starts_with(c.error)) << c.what << ": " << got.error();
      EXPECT_GT(got.error().size(), c.error.size()) << c.what;
    } else {
      EXPECT_EQ(got.error(), c.error) << c.what;
    }
  }
}

TEST(ZipReader, DeflateBombStopsOneBytePastTheDeclaredSize) {
  // 8 MiB of zeros deflate to about 8 KiB; the entry claims 1 KiB.
  const Bytes zeros(std::size_t{8} << 20, 0);
  ZipEntry bomb = zip_entry("vorlane.exe", {}, 8);
  bomb.payload = test::deflate_raw(zeros);
  bomb.uncompressed_size = 1024;
  bomb.crc = test::crc_of(zeros);
  const auto got = extract(build_zip({bomb}).bytes);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "ZIP uncompressed size mismatch.");
}

TEST(ZipReader, InflatingNeverProducesMoreThanItsLimit) {
  // The bound itself, observed: without it the whole 8 MiB would come out
  // before any size check could refuse them.
  const Bytes zeros(std::size_t{8} << 20, 0);
  const Bytes deflated = test::deflate_raw(zeros);
  for (const std::uint64_t limit :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1025}, std::uint64_t{3} << 20}) {
    const auto got = inflate_raw_bounded(deflated, limit);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->size(), limit);
  }
  const auto whole = inflate_raw_bounded(deflated, std::uint64_t{64} << 20);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->size(), zeros.size());
}

TEST(ZipReader, EntriesAbove512MiBAreRefusedBeforeExtracting) {
  // A few bytes that claim 4 GiB, stored and deflated: refused by the size
  // cap without any attempt to make room for the claim.
  for (const std::uint16_t method : {std::uint16_t{0}, std::uint16_t{8}}) {
    for (const std::uint32_t declared : {zip_entry_size_cap + 1, 0xFFFF'FFFFu}) {
      ZipEntry e = zip_entry("vorlane.exe", test::bytes_of("MZ"), method);
      e.uncompressed_size = declared;
      const auto got = extract(build_zip({e}).bytes);
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(),
                fmt::format("ZIP entry is too large ({} bytes; at most 536870912).", declared));
    }
  }
  // At the cap the entry is read as usual (and here fails its size check).
  ZipEntry at_cap = zip_entry("vorlane.exe", test::bytes_of("MZ"), 8);
  at_cap.uncompressed_size = zip_entry_size_cap;
  const auto got = extract(build_zip({at_cap}).bytes);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "ZIP uncompressed size mismatch.");
}

// Raw DEFLATE of `n` zero bytes, made from one small buffer.
Bytes deflate_zeros(std::uint64_t n) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  const Bytes zeros(std::size_t{1} << 20, 0);
  Bytes out;
  Bytes chunk(std::size_t{1} << 16);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::uint64_t take = std::min<std::uint64_t>(n, zeros.size());
    n -= take;
    zs.next_in = const_cast<Bytef*>(zeros.data());
    zs.avail_in = static_cast<uInt>(take);
    do {
      zs.next_out = chunk.data();
      zs.avail_out = static_cast<uInt>(chunk.size());
      rc = deflate(&zs, n == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), chunk.begin(), chunk.end() - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return out;
}

// How much the peak resident memory of a child process grows while it runs
// `work`, and what `work` returned.
struct ChildRun {
  std::uint64_t peak_growth = 0;  // bytes
  bool passed = false;
};
ChildRun run_in_child(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // A forked child's peak starts at what it inherited.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    ChildRun r;
    r.passed = work();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    r.peak_growth = static_cast<std::uint64_t>(after.ru_maxrss - before.ru_maxrss) * 1024;
    const bool sent = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  ChildRun r;
  const bool got = ::read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the child process failed");
  }
  return r;
}

TEST(ZipReader, AnEntryAtTheCapNeverHoldsMuchMoreThanTheCap) {
  // An entry declared exactly 512 MiB whose stream runs on past it: refused,
  // and on the way no more than the cap plus one byte is ever held for it
  // (growing the output as it comes would hold about twice the cap).
  VORLANE_SKIP_UNDER_THREAD_SANITIZER("the shadow of the buffer counts in the resident peak");
  ZipEntry e = zip_entry("vorlane.exe", {}, 8);
  e.payload = deflate_zeros(std::uint64_t{zip_entry_size_cap} + (std::uint64_t{1} << 20));
  e.uncompressed_size = zip_entry_size_cap;
  e.crc = 0;
  const Bytes zip = build_zip({e}).bytes;
  const ChildRun run = run_in_child([&] {
    const auto got = extract(zip);
    return !got && got.error() == "ZIP uncompressed size mismatch.";
  });
  EXPECT_TRUE(run.passed);
  // The decompressor's own state and page rounding; under AddressSanitizer
  // also the shadow of the buffer (one byte per eight).
  std::uint64_t slack = std::uint64_t{8} << 20;
#if defined(__SANITIZE_ADDRESS__)
  slack += zip_entry_size_cap / 8;
#endif
  EXPECT_LE(run.peak_growth, std::uint64_t{zip_entry_size_cap} + slack);
  // The buffer was really filled: the measure sees it.
  EXPECT_GE(run.peak_growth, std::uint64_t{zip_entry_size_cap} / 2);
}

TEST(ZipReader, EveryTruncationFailsCleanly) {
  // Cutting a valid archive anywhere must give an error, never a crash or a
  // read outside the buffer (the sanitizer build checks the latter).
  const BuiltZip z = build_zip(
      {zip_entry("a.txt", bytes_of("aaaa"), 8), zip_entry("VORLANE.EXE", program_bytes(300), 8)});
  for (std::size_t len = 0; len < z.bytes.size(); ++len) {
    const Bytes cut(z.bytes.begin(), z.bytes.begin() + static_cast<std::ptrdiff_t>(len));
    EXPECT_FALSE(extract(cut)) << len;
  }
}

}  // namespace
}  // namespace vorlane::update
