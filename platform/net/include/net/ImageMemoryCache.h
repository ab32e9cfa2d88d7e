#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gfx {
class Image;
}

namespace net {

// Decoded images by key, least recently used dropped first once their total cost (pixel bytes) passes
// the limit. An image that alone costs more than the limit is not kept. Any thread.
class ImageMemoryCache {
public:
    explicit ImageMemoryCache(std::size_t costLimit);

    // The image, now the most recently used; null when absent.
    std::shared_ptr<gfx::Image> image(const std::string& key);
    void store(const std::string& key, std::shared_ptr<gfx::Image> image);
    void remove(const std::string& key);
    void clear();

    std::size_t totalCost() const;
    std::size_t count() const;
    std::size_t costLimit() const { return m_costLimit; }

    static std::size_t cost(const gfx::Image& image);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<gfx::Image> image;
        std::size_t cost;
    };

    void evict();

    const std::size_t m_costLimit;
    mutable std::mutex m_mutex;
    // Most recently used first.
    std::list<Entry> m_entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
    std::size_t m_totalCost{0};
};

} // namespace net
