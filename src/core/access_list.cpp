#include "core/access_list.hpp"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace vorlane::core {

namespace {

// The attribute: a little-endian version word, then eight bytes an entry
// (tag, permission, id).
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kEntryBytes = 8;

std::uint32_t get_le(std::string_view b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    v |= std::uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  }
  return v;
}

void put_le(std::string& out, std::uint32_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<char>(v >> (8 * i)));
  }
}

}  // namespace

std::optional<AccessList> AccessList::parse(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes || (bytes.size() - kHeaderBytes) % kEntryBytes != 0 ||
      get_le(bytes, 0, 4) != kVersion) {
    return std::nullopt;
  }
  AccessList list;
  for (std::size_t at = kHeaderBytes; at < bytes.size(); at += kEntryBytes) {
    list.entries.push_back({static_cast<std::uint16_t>(get_le(bytes, at, 2)),
                            static_cast<std::uint16_t>(get_le(bytes, at + 2, 2)),
                            get_le(bytes, at + 4, 4)});
  }
  return list;
}

std::string AccessList::bytes() const {
  std::string out;
  put_le(out, kVersion, 4);
  for (const Entry& e : entries) {
    put_le(out, e.tag, 2);
    put_le(out, e.perm, 2);
    put_le(out, e.id, 4);
  }
  return out;
}

std::optional<std::uint16_t> AccessList::perm_of(std::uint16_t tag) const {
  const auto it =
      std::find_if(entries.begin(), entries.end(), [tag](const Entry& e) { return e.tag == tag; });
  if (it == entries.end()) {
    return std::nullopt;
  }
  return it->perm;
}

void AccessList::narrow_owning_group_to_others() {
  const std::uint16_t others = perm_of(kOther).value_or(0);
  for (Entry& e : entries) {
    if (e.tag == kOwningGroup) {
      e.perm &= others;
    }
  }
}

std::uint16_t AccessList::owning_group_access() const {
  // A list without a mask is one of the mode bits alone.
  return perm_of(kOwningGroup).value_or(0) & perm_of(kMask).value_or(07);
}

std::uint16_t AccessList::least_named_access() const {
  const std::uint16_t mask = perm_of(kMask).value_or(07);
  std::uint16_t least = 07;
  for (const Entry& e : entries) {
    if (e.tag == kNamedUser || e.tag == kNamedGroup) {
      least &= e.perm & mask;
    }
  }
  return least;
}

namespace {

/// Reads the list through `get` (getxattr's shape, the attribute's name
/// already bound).
template <typename Get>
AccessListRead read_list(const Get& get) {
  // Sized first; a list that grew between the two calls is read again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size == 0 || (size < 0 && (errno == ENODATA || errno == EOPNOTSUPP))) {
      return std::nullopt;  // the mode bits say it all
    }
    if (size < 0) {
      return std::unexpected(errno);
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) {
      return std::unexpected(errno);
    }
  }
  return std::unexpected(ERANGE);
}

}  // namespace

AccessListRead read_access_list_of(int fd) {
  return read_list(
      [fd](void* data, std::size_t n) { return ::fgetxattr(fd, kAccessListAttribute, data, n); });
}

AccessListRead read_access_list_at(const std::filesystem::path& path) {
  return read_list([&path](void* data, std::size_t n) {
    return ::getxattr(path.c_str(), kAccessListAttribute, data, n);
  });
}

std::optional<std::string> read_access_list(const std::filesystem::path& path) {
  return read_access_list_at(path).value_or(std::nullopt);
}

}  // namespace vorlane::core
