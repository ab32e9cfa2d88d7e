#include "OffscreenPool.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// Idle buffers kept at most: a few nested groups of a window-sized frame.
constexpr std::size_t kMaxIdleBuffers = 4;
constexpr std::size_t kMaxIdleBytes = std::size_t(64) << 20;

const cairo_user_data_key_t kBufferKey{};

} // namespace

OffscreenPool& OffscreenPool::shared() {
    static OffscreenPool pool;
    return pool;
}

cairo_surface_t* OffscreenPool::take(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0)
        return nullptr;
    const std::size_t needed = std::size_t(stride) * std::size_t(height);
    std::unique_ptr<Buffer> buffer;
    {
        std::lock_guard lock(m_mutex);
        // The smallest idle buffer that is large enough.
        auto best = m_idle.end();
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
            if ((*it)->size >= needed && (best == m_idle.end() || (*it)->size < (*best)->size))
                best = it;
        if (best != m_idle.end()) {
            buffer = std::move(*best);
            m_idle.erase(best);
        } else {
            ++m_made;
        }
    }
    if (!buffer) {
        buffer = std::make_unique<Buffer>();
        buffer->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(needed);
        buffer->size = needed;
    }
    std::memset(buffer->bytes.get(), 0, needed);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(buffer->bytes.get(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        giveBack(std::move(buffer));
        return nullptr;
    }
    // The surface owns the buffer until Cairo lets go of it (patterns may hold it after the group ends).
    Buffer* owned = buffer.get();
    if (cairo_surface_set_user_data(surface, &kBufferKey, owned, release) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        giveBack(std::move(buffer));
        return nullptr;
    }
    static_cast<void>(buffer.release());
    return surface;
}

std::uint64_t OffscreenPool::buffersMade() const {
    std::lock_guard lock(m_mutex);
    return m_made;
}

void OffscreenPool::release(void* buffer) {
    shared().giveBack(std::unique_ptr<Buffer>(static_cast<Buffer*>(buffer)));
}

void OffscreenPool::giveBack(std::unique_ptr<Buffer> buffer) {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(buffer));
    // Over the limits, the smallest buffers go first: a large one also serves small groups.
    auto idleBytes = [this] {
        std::size_t total = 0;
        for (const auto& b : m_idle)
            total += b->size;
        return total;
    };
    while (m_idle.size() > kMaxIdleBuffers || (m_idle.size() > 1 && idleBytes() > kMaxIdleBytes)) {
        auto smallest = std::min_element(m_idle.begin(), m_idle.end(),
                                         [](const auto& a, const auto& b) { return a->size < b->size; });
        m_idle.erase(smallest);
    }
}

} // namespace gfx
