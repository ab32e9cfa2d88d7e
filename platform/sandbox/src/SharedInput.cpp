#include <sandbox/SharedInput.h>

#include "MemoryFile.h"

namespace sandbox {

std::shared_ptr<const SharedInput> SharedInput::make(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return nullptr;
    auto file = MemoryFile::make("worker-shared-input", bytes.size(), bytes);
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
