#pragma once
// Another user who may rename a folder on the way to a file the code under
// test replaces, and swaps it for their link to the user's home between the
// steps of the replacement, or has their link on the way to begin with: for
// the tests of saves, exports and settings.

#include <filesystem>
#include <string>

#include "support/file_access.hpp"

namespace vorlane::test {

/// Runs `write` at a name, called `file_name`, in a folder called
/// "Vorlane" (so that a setting can be written there too) below `folder`,
/// while another user exchanges a folder on the way with their link to the
/// user's home, once, at one step after the look (`ReplaceStep`: after the
/// last name was looked at, before the new file is made, before it takes
/// the name):
/// - the name is the folder owner's link to a file of theirs, 0666, in a
///   folder of theirs: they exchange that folder;
/// - the name holds their file, 0644, in their folder that the user writes
///   into: they exchange that folder.
/// The user's home holds a private (0600) file of each name, which must be
/// left as it was: nothing of the write opens, reads or changes anything
/// in the home (a folder sync or a removal by path would). The
/// write lands in the folder that was looked at (now under another name)
/// and takes after the file found there; no temporary file is left
/// anywhere. Once more, exchanged before the rename, with a folder put at
/// the name looked at: the write fails and its temporary file goes from the
/// folder looked at. Needs root, to make another user's files and links;
/// skipped otherwise.
void check_swapped_folders(const std::filesystem::path& folder, const std::string& file_name,
                           const ReplaceThrough& write);

/// Runs `write` as the plain user `kPlainUser` at "pub/Vorlane/`file_name`"
/// below `folder`, where "pub" is a folder anyone may write and "Vorlane" a
/// link in it: the folder owner's, or another user's in a folder of root's,
/// to the user's home, which holds a private file of that name, is not
/// followed, and the write fails saying so and naming the folder; the
/// folder owner's link to a folder of theirs, and the user's own link to
/// their home, are followed and the file is written there. The private file
/// is left as it was where the write did not go there; no temporary file is
/// left. Needs root, for the other user's links; skipped otherwise.
void check_links_on_the_way(const std::filesystem::path& folder, const std::string& file_name,
                            const WriteOver& write);

}  // namespace vorlane::test
