#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

// One entry of an archive a test builds. A name ending in "/" is a folder entry; `symlink` marks a file
// entry as a symbolic link whose target is `data`.
struct ZipItem {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Writes a ZIP file with exactly these entries in this order, names as given (hostile ones included),
// stored uncompressed so a test can find and alter an entry's bytes; the file's folders are made. A failure
// is a test failure.
void writeZip(const std::filesystem::path& file, const std::vector<ZipItem>& items);

} // namespace testkit
