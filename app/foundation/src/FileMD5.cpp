#include <foundation/FileMD5.h>

#include <core/FileManager.h>
#include <core/Md5.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace foundation {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

class ReadHandle {
public:
    explicit ReadHandle(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadHandle() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Bytes read (0 at the end), or -1 on an error.
    ssize_t read(std::vector<std::uint8_t>& buffer) {
        ssize_t count;
        do {
            count = ::read(m_fd, buffer.data(), buffer.size());
        } while (count < 0 && errno == EINTR);
        return count;
    }

private:
    int m_fd;
};

} // namespace

std::optional<std::string> fileMD5(const std::filesystem::path& path) {
    if (!core::FileManager::fileExists(path))
        return std::nullopt;
    ReadHandle handle(path);
    if (!handle.isOpen())
        return std::nullopt;
    core::Md5 md5;
    std::vector<std::uint8_t> chunk(kChunkBytes);
    while (true) {
        ssize_t count = handle.read(chunk);
        // A read error (a folder, a failing disk) must not pass for the digest of a shorter file.
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        md5.update(std::span(chunk.data(), static_cast<std::size_t>(count)));
    }
    return core::Md5::toHex(md5.finalize());
}

} // namespace foundation
