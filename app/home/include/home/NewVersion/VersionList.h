#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace home {

// The downloaded version list: a JSON object whose "version" text is the newest published app version.
// Any thread.
namespace VersionList {

// "version.json" in the configuration folder (FilePath::configurePath()).
std::filesystem::path file();
// The published version in a list's text: nothing unless the text is a JSON object whose "version" is a
// text.
std::optional<std::string> publishedVersion(std::string_view text);
// The published version in the list file `list`; nothing when it cannot be read.
std::optional<std::string> storedVersion(const std::filesystem::path& list);

} // namespace VersionList

} // namespace home
