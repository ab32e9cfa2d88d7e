#pragma once

// A memory file this process hands a worker (Protocol.h): sealed so that the worker cannot change its size
// under a mapping of this process (reading a mapping past a file's end ends the process that reads), and,
// once it holds its contents, against writing too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sandbox {

class MemoryFile {
public:
    // A file of `bytes` (zero-filled) sealed against a change of size; holding `contents` (at its start),
    // sealed against writing as well. Null when it cannot be made.
    static std::unique_ptr<MemoryFile> make(const char* name, std::size_t bytes,
                                            std::span<const std::uint8_t> contents = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }
    std::size_t size() const { return m_bytes; }
    // Maps it here for reading and writing, once, until it goes; null when it cannot be mapped.
    std::uint8_t* map();
    std::uint8_t* mapped() const { return m_mapped; }

private:
    MemoryFile(int fd, std::size_t bytes) : m_fd(fd), m_bytes(bytes) {}

    int m_fd;
    std::size_t m_bytes;
    std::uint8_t* m_mapped{nullptr};
};

} // namespace sandbox
