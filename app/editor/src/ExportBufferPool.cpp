#include <editor/ExportBufferPool.h>

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace editor {

namespace {

constexpr std::size_t kBytesPerPixel = 4;
// Every page of a new buffer is written once; a smaller step than the smallest page misses none.
constexpr std::size_t kPageStep = 4096;

// Asks for huge pages over the 2 MiB steps of a large buffer not yet written: fewer faults to map it and
// fewer address translations while a picture is drawn across it. Only advice: where it is ignored, nothing
// changes.
void adviseHugePages([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (address + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (address + size) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

// A zero-filled buffer whose pages are mapped: the allocator may hand out fresh zero pages that are mapped
// only on their first write, so each page is written.
std::vector<std::uint8_t> mappedZeros(std::size_t bytes) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(bytes);
    adviseHugePages(buffer.data(), bytes);
    buffer.resize(bytes);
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
    taken = mappedZeros(bytes);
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
