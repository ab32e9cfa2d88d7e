/*
 * Builds memory files in a fixed order, size, contents, then seals, because the seals refuse any
 * later resize and, once there are contents, any later write. The object owns the descriptor and
 * the one mapping made on demand, and releases both when it goes.
 */
#include "MemoryFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sandbox {

std::unique_ptr<MemoryFile> MemoryFile::make(const char* name, std::size_t bytes,
                                             std::span<const std::uint8_t> contents, Seals sealing) {
    const std::span<const std::uint8_t> parts[] = {contents};
    return joined(name, bytes, parts, sealing);
}

std::unique_ptr<MemoryFile> MemoryFile::joined(const char* name, std::size_t bytes,
                                               std::span<const std::span<const std::uint8_t>> parts,
                                               Seals sealing) {
    std::size_t held = 0;
    for (const auto part : parts)
        held += part.size();
    if (held > bytes)
        return nullptr;
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    // Owns the descriptor from here, so that each failure below closes it.
    std::unique_ptr<MemoryFile> file(new MemoryFile(fd, bytes));
    if (::ftruncate(fd, off_t(bytes)) != 0)
        return nullptr;
    std::size_t at = 0;
    for (const auto part : parts) {
        for (std::size_t done = 0; done < part.size();) {
            // A short write resumes where it stopped: with parts of 3 and 5 bytes, after 2 of the
            // second, at offset 5.
            const ssize_t wrote = ::pwrite(fd, part.data() + done, part.size() - done, off_t(at + done));
            if (wrote <= 0)
                return nullptr;
            done += std::size_t(wrote);
        }
        at += part.size();
    }
    // Contents win over `sealing`: with them, even OpenToWriteSeal takes no further seal.
    const bool final = held != 0 || sealing == Seals::Final;
    const int seals =
        F_SEAL_SHRINK | F_SEAL_GROW | (final ? F_SEAL_SEAL : 0) | (held == 0 ? 0 : F_SEAL_WRITE);
    if (::fcntl(fd, F_ADD_SEALS, seals) != 0)
        return nullptr;
    return file;
}

MemoryFile::~MemoryFile() {
    if (m_mapped)
        ::munmap(m_mapped, m_bytes);
    ::close(m_fd);
}

std::uint8_t* MemoryFile::map() {
    if (m_mapped || m_bytes == 0)
        return m_mapped;
    // The kernel refuses a shared writable mapping of a file sealed against writing, so one made
    // with contents gives null.
    void* bytes = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (bytes != MAP_FAILED)
        m_mapped = static_cast<std::uint8_t*>(bytes);
    return m_mapped;
}

} // namespace sandbox
