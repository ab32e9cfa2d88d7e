#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sandbox {

// A worker's output taken without a copy (Output::takePages): the pages of the memory file it wrote, sealed
// against writing before they were taken, so that nobody, the worker included, can change them, and mapped
// here for reading for as long as this lives. Any thread.
class SharedPages {
public:
    // Maps `bytes` of `file` (sealed against writing) for reading, every page at once; null when it cannot.
    static std::shared_ptr<const SharedPages> map(int file, std::size_t bytes);
    ~SharedPages();
    SharedPages(const SharedPages&) = delete;
    SharedPages& operator=(const SharedPages&) = delete;

    std::span<const std::uint8_t> bytes() const { return {m_bytes, m_size}; }

private:
    SharedPages(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    const std::uint8_t* m_bytes;
    std::size_t m_size;
};

} // namespace sandbox
