#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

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

} // namespace core
