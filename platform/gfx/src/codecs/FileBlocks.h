#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace gfx::codec {

// A file read by offset (pread), a block at a time into one buffer. Opened with the kernel's read-ahead
// off: a header probe reads a few small pieces of a large file, and read-ahead would read much more of it
// from disk than it looks at. A reader that goes on to walk the file forward turns it back on
// (`readForward`).
class FileBlocks {
public:
    explicit FileBlocks(const std::filesystem::path& path);
    ~FileBlocks();
    FileBlocks(const FileBlocks&) = delete;
    FileBlocks& operator=(const FileBlocks&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const { return m_size; }

    // Blocks are kept within the first `end` bytes (the file's end when larger).
    void limitTo(std::uint64_t end);
    std::uint64_t end() const { return m_end; }
    // Sequential reading from here on, with read-ahead, in blocks of `blockBytes`.
    void readForward(std::size_t blockBytes);

    // `count` bytes at `offset` (fewer where the file ends), copied into `out`; false on a read error.
    bool read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const;

    // The bytes from `offset` to the end of the block that holds them, at least kLookahead of them unless
    // the readable part ends sooner (empty past that end); valid until the next call.
    std::span<const std::uint8_t> blockAt(std::uint64_t offset);
    // `count` (at most kLookahead) bytes at `offset`, or fewer where the readable part ends.
    std::span<const std::uint8_t> bytesAt(std::uint64_t offset, std::size_t count);

    static constexpr std::size_t kLookahead = 16;

private:
    int m_fd{-1};
    std::uint64_t m_size{0};
    std::uint64_t m_end{0};
    std::size_t m_blockBytes{4096};
    std::uint64_t m_offset{0};
    std::vector<std::uint8_t> m_block;
};

} // namespace gfx::codec
