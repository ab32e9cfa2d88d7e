#include "MemoryFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sandbox {

std::unique_ptr<MemoryFile> MemoryFile::make(const char* name, std::size_t bytes,
                                             std::span<const std::uint8_t> contents) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<MemoryFile> file(new MemoryFile(fd, bytes));
    if (contents.size() > bytes || ::ftruncate(fd, off_t(bytes)) != 0)
        return nullptr;
    for (std::size_t done = 0; done < contents.size();) {
        const ssize_t wrote = ::pwrite(fd, contents.data() + done, contents.size() - done, off_t(done));
        if (wrote <= 0)
            return nullptr;
        done += std::size_t(wrote);
    }
    const int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL | (contents.empty() ? 0 : F_SEAL_WRITE);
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
    void* bytes = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (bytes != MAP_FAILED)
        m_mapped = static_cast<std::uint8_t*>(bytes);
    return m_mapped;
}

} // namespace sandbox
