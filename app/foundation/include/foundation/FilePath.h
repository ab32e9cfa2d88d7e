#pragma once

#include <string>
#include <string_view>

namespace foundation {

// The app's working folders inside the documents folder (core::FileManager::documentsDirectory()).
// Every member computes its path on each call; the folder members create their folder when nothing
// exists there yet. Creation failures are not reported here: the caller's next file operation on the
// path reports them. Paths are plain strings; folder paths end in "/". Any thread.
class FilePath {
public:
    FilePath() = delete;

    // The documents folder joined with `subPath` (which begins and ends with "/"), created with its
    // missing parents when nothing exists there. Something that is not a folder is left alone.
    static std::string directory(std::string_view subPath);

    // Editor and cutout work files.
    static std::string editPath();
    // Downloaded lists and material configuration files.
    static std::string configurePath();
    // Remove-objects work files.
    static std::string removePath();
    // The log file (a file: never created here).
    static std::string logPath();
};

} // namespace foundation
