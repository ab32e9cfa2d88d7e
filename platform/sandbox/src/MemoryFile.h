#pragma once

// A memory file this process hands a worker (Protocol.h): sealed so that the worker cannot change its size
// under a mapping of this process (reading a mapping past a file's end ends the process that reads), and,
// once it holds its contents, against writing too. An output's file is left open to one more seal, against
// writing, which this process adds when it takes the output's pages (Output::takePages); the worker's filter
// lets it add none.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sandbox {

class MemoryFile {
public:
    enum class Seals {
        // Against a change of size and any further seal (kept buffers).
        Final,
        // Against a change of size; open to a seal against writing (an output's file).
        OpenToWriteSeal,
    };
    // A file of `bytes` (zero-filled) sealed as `seals` says; holding `contents` (at its start), sealed
    // against writing and any further seal. Null when it cannot be made.
    static std::unique_ptr<MemoryFile> make(const char* name, std::size_t bytes,
                                            std::span<const std::uint8_t> contents = {},
                                            Seals seals = Seals::Final);
    // The same, holding `parts` one after another.
    static std::unique_ptr<MemoryFile> joined(const char* name, std::size_t bytes,
                                              std::span<const std::span<const std::uint8_t>> parts,
                                              Seals seals = Seals::Final);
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
