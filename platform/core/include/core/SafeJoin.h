#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace core {

// How the outside text spells its path: URL paths and server replies are percent-encoded; archive
// entry names are file names as written, where "100%.txt" is just a name.
enum class PathText {
    PercentEncoded,
    AsWritten,
};

// Joins a path that came from outside (an archive entry, a server reply, a stored preference, an id from
// a downloaded list) onto `base`, or refuses it. Percent-encoded text is decoded here first, so pass the
// text as it came. Refused: malformed or doubly encoded escapes (percent-encoded text only), empty text,
// absolute paths, any ".." component, backslashes and control characters, an existing symbolic link on
// the way below `base`, and anything that resolves outside `base`. The result is `base` joined with the
// decoded, normalised path.
std::optional<std::filesystem::path> safeJoin(const std::filesystem::path& base, std::string_view relative,
                                              PathText text = PathText::PercentEncoded);

// safeJoin for many paths onto one base, each answered as safeJoin would answer it, at a few system calls
// a path however many there are: the base is resolved once, and each folder on the way is looked at once
// for all the paths that pass it (with no ".." and no symbolic link below the base, a path resolves
// inside the base by construction, so that needs no resolving of its own).
std::vector<std::optional<std::filesystem::path>> safeJoinAll(const std::filesystem::path& base,
                                                              std::span<const std::string_view> relatives,
                                                              PathText text = PathText::PercentEncoded);

} // namespace core
