/*
 * Puts an input's bytes into one memory file, whose descriptor a request can then carry to a
 * worker. The object owns that file, so fd() holds only while the object lives.
 */
#include <sandbox/SharedInput.h>

#include "MemoryFile.h"

namespace sandbox {

std::shared_ptr<const SharedInput> SharedInput::make(std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> parts[] = {bytes};
    return joined(parts);
}

std::shared_ptr<const SharedInput> SharedInput::joined(std::span<const std::span<const std::uint8_t>> parts) {
    std::size_t bytes = 0;
    for (const auto part : parts)
        bytes += part.size();
    // Null stands for an empty input as well as for a file that could not be made.
    if (bytes == 0)
        return nullptr;
    auto file = MemoryFile::joined("worker-shared-input", bytes, parts);
    if (!file)
        return nullptr;
    return std::shared_ptr<const SharedInput>(new SharedInput(std::move(file)));
}

SharedInput::SharedInput(std::unique_ptr<MemoryFile> file) : m_file(std::move(file)) {}

SharedInput::~SharedInput() = default;

std::size_t SharedInput::size() const {
    return m_file->size();
}

int SharedInput::fd() const {
    return m_file->fd();
}

} // namespace sandbox
