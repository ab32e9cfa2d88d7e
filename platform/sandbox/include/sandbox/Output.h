#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sandbox {

class Worker;

// What a worker wrote for a request that was done, handed to the caller's `take` (Worker::call) and valid
// only during it.
class Output {
public:
    std::size_t size() const { return m_bytes; }
    // Copies the output into `bytes`, which must hold exactly its size; false when it cannot be read.
    bool read(std::span<std::uint8_t> bytes) const;
    // Where it lies mapped in this process: in the exchange area or a kept buffer. Empty for a file of the
    // request's own, which is read and not mapped here, so that this process holds it once, in the copy it
    // keeps.
    std::span<const std::uint8_t> mapped() const {
        return m_mapped ? std::span<const std::uint8_t>(m_mapped, m_bytes) : std::span<const std::uint8_t>();
    }

private:
    friend class Worker;
    Output(const std::uint8_t* mapped, int file, std::size_t bytes)
        : m_mapped(mapped), m_file(file), m_bytes(bytes) {}

    const std::uint8_t* m_mapped;
    int m_file;
    std::size_t m_bytes;
};

} // namespace sandbox
