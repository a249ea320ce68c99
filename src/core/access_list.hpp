#pragma once
// A file's POSIX access list as the system keeps it, in the extended
// attribute "system.posix_acl_access": what a file that replaces another
// carries over, and narrows where its owner or group could not be kept.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::core {

/// The name of the extended attribute that holds a file's access list.
inline constexpr const char* kAccessListAttribute = "system.posix_acl_access";

/// One access list, entry by entry, in the attribute's own order.
struct AccessList {
  /// The kinds of entry, as the attribute spells them.
  enum Tag : std::uint16_t {
    kOwner = 0x01,        ///< the file's owner
    kNamedUser = 0x02,    ///< the user `id`
    kOwningGroup = 0x04,  ///< the file's group
    kNamedGroup = 0x08,   ///< the group `id`
    kMask = 0x10,         ///< the most any named entry or the owning group gets
    kOther = 0x20,        ///< everyone else
  };
  static constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t perm = 0;  ///< read 4, write 2, execute 1
    /// A user or group id; the system writes all ones for the other tags.
    std::uint32_t id = kNoId;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;

  /// The attribute's bytes read back as a list; none when they are not one
  /// (a version or size the system does not write).
  static std::optional<AccessList> parse(std::string_view bytes);
  /// The attribute's bytes of this list.
  std::string bytes() const;

  /// The list a file's mode bits alone make: its owner, owning group and
  /// everyone else.
  static AccessList of_mode(mode_t mode);

  /// The permission of the first entry with `tag`; none without one.
  std::optional<std::uint16_t> perm_of(std::uint16_t tag) const;
  /// The permission bits of a file that holds this list: the owner's, the
  /// mask's (the owning group's without one) and everyone's.
  mode_t mode_bits() const;
  /// Whether the mode bits say all of it (no named entry, no mask): a file
  /// needs no list attribute for it.
  bool is_minimal() const;
  /// This list, of a file owned by `old_owner` and `old_group`, for a file
  /// that takes its place whose owner (`owner_kept` false) or group
  /// (`group_kept` false) is another: nobody it knew gets more than they
  /// had, and those who change class keep what they had. The old owner and
  /// the old group, no longer the file's, are named unless they would get
  /// just what they had unnamed, whatever other groups they are in; the new
  /// owning group, whose members the list cannot tell, gets no more than the
  /// least of everyone else, the old group and every named group. The mask
  /// is never empty where a refusal rests on the list (the system would
  /// not read it). With both kept, the list as it is.
  AccessList carried_over(uid_t old_owner, gid_t old_group, bool owner_kept, bool group_kept) const;
  /// What the owning group may do, the mask applied (the group bits of a
  /// file that cannot hold the list).
  std::uint16_t owning_group_access() const;
  /// The least any named user or group may do, the mask applied (07 with
  /// none named): without the list they fall back to the owning group's
  /// bits or everyone's, which must then grant no more than that.
  std::uint16_t least_named_access() const;
};

/// The raw access list of the file at `path` (links followed); none when it
/// has none beyond its mode bits, or when the system cannot tell.
std::optional<std::string> read_access_list(const std::filesystem::path& path);

/// What reading a file's access list found: the raw list, none where the
/// file has none beyond its mode bits (or its file system holds none), or
/// the errno of a read that could not tell.
using AccessListRead = std::expected<std::optional<std::string>, int>;
/// The access list of the file open at `fd` (not an O_PATH handle).
AccessListRead read_access_list_of(int fd);
/// The access list of the file at `path`, links followed.
AccessListRead read_access_list_at(const std::filesystem::path& path);

}  // namespace vorlane::core
