#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// The MD5 digest of the file at `path` as 32 lower-case hex digits; nothing when no file is there or it
// cannot be read (a folder included). The file is read in chunks of 1 MiB, so memory stays at one chunk
// whatever its size. Blocks the calling thread for the read; any thread.
std::optional<std::string> fileMD5(const std::filesystem::path& path);

} // namespace foundation
