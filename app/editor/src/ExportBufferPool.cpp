#include <editor/ExportBufferPool.h>

#include <cmath>
#include <limits>

namespace editor {

namespace {

constexpr std::size_t kBytesPerPixel = 4;
// Every page of a new buffer is written once; a smaller step than the smallest page misses none.
constexpr std::size_t kPageStep = 4096;

// A zero-filled buffer whose pages are mapped: the allocator may hand out fresh zero pages that are mapped
// only on their first write, so each page is written.
std::vector<std::uint8_t> mappedZeros(std::size_t bytes) {
    std::vector<std::uint8_t> buffer(bytes);
    volatile std::uint8_t* pages = buffer.data();
    for (std::size_t i = 0; i < bytes; i += kPageStep)
        pages[i] = 0;
    return buffer;
}

} // namespace

std::size_t ExportBufferPool::bytesFor(double width, double height) {
    constexpr double kLargest = std::numeric_limits<int>::max();
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > kLargest ||
        height > kLargest)
        return 0;
    return std::size_t(int(width)) * std::size_t(int(height)) * kBytesPerPixel;
}

void ExportBufferPool::prepare(std::size_t bytes, const Executor& run) {
    {
        std::lock_guard lock(m_mutex);
        if (bytes == 0 || m_ready.size() == bytes || m_preparing == bytes)
            return;
        m_preparing = bytes;
        // A buffer of another size would only wait for nothing.
        std::vector<std::uint8_t>().swap(m_ready);
    }
    // Weakly: a pool gone meanwhile takes nothing, and the new buffer is freed at once.
    std::weak_ptr<ExportBufferPool> weak = weak_from_this();
    run([weak, bytes] {
        auto buffer = mappedZeros(bytes);
        auto self = weak.lock();
        if (!self)
            return;
        std::lock_guard lock(self->m_mutex);
        // A later request for another size, or a take() meanwhile, wins.
        if (self->m_preparing != bytes)
            return;
        self->m_preparing = 0;
        self->m_ready = std::move(buffer);
    });
}

std::vector<std::uint8_t> ExportBufferPool::take(std::size_t bytes) {
    std::vector<std::uint8_t> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_ready);
        if (bytes > 0 && taken.size() == bytes) {
            ++m_reused;
            return taken;
        }
        // The size changed: what is being made for another size no longer fits; one of this size still
        // comes in time for the next picture.
        if (m_preparing != bytes)
            m_preparing = 0;
    }
    // The ready buffer of another size is freed outside the lock.
    taken = std::vector<std::uint8_t>(bytes);
    return taken;
}

std::size_t ExportBufferPool::readyBytes() const {
    std::lock_guard lock(m_mutex);
    return m_ready.size();
}

std::uint64_t ExportBufferPool::reused() const {
    std::lock_guard lock(m_mutex);
    return m_reused;
}

} // namespace editor
