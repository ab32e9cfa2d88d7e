/*
 * Builds path strings under the documents directory. Folder paths are created on request if
 * absent, while the log path is only composed.
 */
#include <foundation/FilePath.h>

#include <core/FileManager.h>

namespace foundation {

namespace {

std::string documents() {
    return core::FileManager::documentsDirectory().string();
}

} // namespace

std::string FilePath::directory(std::string_view subPath) {
    // Plain text joining: the sub-path must bring its own leading slash.
    std::string path = documents() + std::string(subPath);
    if (!core::FileManager::fileExists(path))
        core::FileManager::createDirectory(path, true);
    return path;
}

std::string FilePath::editPath() {
    return directory("/workspace/edit/");
}

std::string FilePath::configurePath() {
    return directory("/configure/");
}

std::string FilePath::removePath() {
    return directory("/workspace/remove/");
}

std::string FilePath::logPath() {
    return documents() + "/APP.log";
}

} // namespace foundation
