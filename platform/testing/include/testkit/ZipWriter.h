#pragma once

#include <cstdint>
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

// Writes a ZIP file of `count` entries "zeros-1", "zeros-2", ... each holding `bytes` zero bytes, deflated:
// about a thousandth of what it unpacks to, made without ever holding the unpacked bytes (the entries share
// one deflated stream). A failure is a test failure.
void writeZerosZip(const std::filesystem::path& file, int count, std::uint64_t bytes);

} // namespace testkit
