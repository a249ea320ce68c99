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

AccessList AccessList::of_mode(mode_t mode) {
  AccessList list;
  list.entries = {{kOwner, static_cast<std::uint16_t>((mode >> 6) & 07)},
                  {kOwningGroup, static_cast<std::uint16_t>((mode >> 3) & 07)},
                  {kOther, static_cast<std::uint16_t>(mode & 07)}};
  return list;
}

mode_t AccessList::mode_bits() const {
  const std::uint16_t group = perm_of(kMask).value_or(perm_of(kOwningGroup).value_or(0));
  return static_cast<mode_t>(((perm_of(kOwner).value_or(0) & 07) << 6) | ((group & 07) << 3) |
                             (perm_of(kOther).value_or(0) & 07));
}

bool AccessList::is_minimal() const {
  return std::all_of(entries.begin(), entries.end(), [](const Entry& e) {
    return e.tag == kOwner || e.tag == kOwningGroup || e.tag == kOther;
  });
}

namespace {

/// The entry of `list` with `tag` and `id`; null without one.
AccessList::Entry* entry_of(AccessList& list, std::uint16_t tag, std::uint32_t id) {
  const auto it =
      std::find_if(list.entries.begin(), list.entries.end(),
                   [&](const AccessList::Entry& e) { return e.tag == tag && e.id == id; });
  return it == list.entries.end() ? nullptr : &*it;
}

/// Sets the entry of `list` with `tag` and `id` to `perm`, adding it where
/// there is none.
void set_entry(AccessList& list, std::uint16_t tag, std::uint32_t id, std::uint16_t perm) {
  if (AccessList::Entry* e = entry_of(list, tag, id)) {
    e->perm = perm;
  } else {
    list.entries.push_back({tag, perm, id});
  }
}

bool in_group_class(const AccessList::Entry& e) {
  return e.tag == AccessList::kNamedUser || e.tag == AccessList::kOwningGroup ||
         e.tag == AccessList::kNamedGroup;
}

}  // namespace

AccessList AccessList::carried_over(uid_t old_owner, gid_t old_group, bool owner_kept,
                                    bool group_kept) const {
  if (owner_kept && group_kept) {
    return *this;
  }
  if (perm_of(kMask) == 0) {
    // A list whose mask is empty the system does not read: the bits alone
    // say what the file grants, and only that is carried. Its entries, made
    // to count under a mask that grants something, would take from those
    // they name what everyone gets.
    return of_mode(mode_bits()).carried_over(old_owner, old_group, owner_kept, group_kept);
  }
  // The mask is taken into each entry it limits, and made anew below to
  // cover them all: an entry added for the old owner keeps what they had
  // even where the old mask was narrower, and no other entry gains by it.
  const std::uint16_t mask = perm_of(kMask).value_or(07);
  AccessList out;
  for (Entry e : entries) {
    if (e.tag != kMask) {
      e.perm &= in_group_class(e) ? mask : 07;
      out.entries.push_back(e);
    }
  }
  const std::uint16_t other = perm_of(kOther).value_or(0);
  if (!group_kept) {
    const std::uint16_t had = owning_group_access();
    // A user matched by any group entry gets what any of them grants, and
    // not everyone's: the new owning group's members may be in the old group
    // or a named one, or were everyone else, and no one can tell which.
    std::uint16_t least = other & had;
    bool named_groups = false;
    for (const Entry& e : out.entries) {
      if (e.tag == kNamedGroup) {
        least &= e.perm;
        named_groups = true;
      }
    }
    set_entry(out, kOwningGroup, kNoId, least);
    // Unnamed, the old group's members get everyone's, or only what a named
    // group they are also in grants: where either may differ from what they
    // had, they are named.
    const Entry* named = entry_of(out, kNamedGroup, old_group);
    if (had != other || named_groups) {
      set_entry(out, kNamedGroup, old_group,
                static_cast<std::uint16_t>(had | (named ? named->perm : 0)));
    }
  }
  if (!owner_kept) {
    // Unnamed, the old owner gets everyone's, or only what the group entries
    // that match them grant; which groups they are in cannot be told. Unless
    // each of those is what they had, they are named.
    const std::uint16_t had = perm_of(kOwner).value_or(0);
    bool same_for_all = had == other;
    for (const Entry& e : out.entries) {
      if (e.tag == kOwningGroup || e.tag == kNamedGroup) {
        same_for_all = same_for_all && e.perm == had;
      }
    }
    if (!same_for_all || entry_of(out, kNamedUser, old_owner)) {
      set_entry(out, kNamedUser, old_owner, had);
    }
  }
  if (!out.is_minimal()) {
    // The system reads a list only where its mask grants something: with an
    // empty one it goes by the owner's, the owning group's and everyone's
    // bits, and an entry that refused a user what everyone gets refuses them
    // nothing. Where every entry the mask covers is empty, everyone's bits
    // make the mask; a mask only caps, so it grants those entries nothing.
    std::uint16_t all = 0;
    for (const Entry& e : out.entries) {
      all |= in_group_class(e) ? e.perm : 0;
    }
    out.entries.push_back({kMask, all != 0 ? all : other});
  }
  // The system keeps a list in this order: by kind, then by id.
  std::sort(out.entries.begin(), out.entries.end(), [](const Entry& a, const Entry& b) {
    return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
  });
  return out;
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
