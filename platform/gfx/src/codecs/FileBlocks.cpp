/*
 * Gives positioned access to a regular file, either by direct reads into the caller's vector or
 * through one cached block that moves with the offsets asked for. The cached path stops at a limit
 * that can be set below the file's size.
 */
#include "FileBlocks.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gfx::codec {

FileBlocks::FileBlocks(const std::filesystem::path& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = std::uint64_t(info.st_size);
    m_end = m_size;
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
}

FileBlocks::~FileBlocks() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Bounds blockAt and bytesAt only; read goes by the file's size.
void FileBlocks::limitTo(std::uint64_t end) {
    m_end = std::min(m_size, end);
}

void FileBlocks::readForward(std::size_t blockBytes) {
    m_blockBytes = blockBytes;
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// A range running past the file's end is cut to fit and still counts as complete; false means
// reading stopped before that.
bool FileBlocks::read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const {
    out.resize(offset < m_size ? std::size_t(std::min<std::uint64_t>(count, m_size - offset)) : 0);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool complete = done == out.size();
    out.resize(done);
    return complete;
}

std::span<const std::uint8_t> FileBlocks::blockAt(std::uint64_t offset) {
    if (offset >= m_end)
        return {};
    const std::uint64_t blockEnd = m_offset + m_block.size();
    // Refills when fewer than kLookahead bytes lie ahead, or fewer than remain before the limit.
    if (offset < m_offset || offset + std::min<std::uint64_t>(kLookahead, m_end - offset) > blockEnd) {
        // From the start of the page that holds `offset`, so that small steps back stay in the block.
        const std::uint64_t start = offset & ~std::uint64_t(4095);
        // For offset 10000 the block starts at 8192, and the 1808 bytes before the offset are
        // added to the length.
        read(start, std::size_t(std::min<std::uint64_t>(offset - start + m_blockBytes, m_end - start)),
             m_block);
        m_offset = start;
        // The read may have come up short.
        if (offset >= m_offset + m_block.size())
            return {};
    }
    return std::span<const std::uint8_t>(m_block).subspan(std::size_t(offset - m_offset));
}

// May return fewer than `count` bytes, so callers must check the size.
std::span<const std::uint8_t> FileBlocks::bytesAt(std::uint64_t offset, std::size_t count) {
    const auto block = blockAt(offset);
    return block.first(std::min(block.size(), count));
}

} // namespace gfx::codec
