/*
 * Keeps images in memory under string keys, bounded by the summed byte size of their pixels, and
 * drops the least recently used first. A list in order of use holds the entries and an index maps
 * each key to its place in the list; both change together with the running total, under one mutex.
 */
#include <net/ImageMemoryCache.h>

#include <gfx/Image.h>

namespace net {

ImageMemoryCache::ImageMemoryCache(std::size_t costLimit) : m_costLimit(costLimit) {}

std::size_t ImageMemoryCache::cost(const gfx::Image& image) {
    return image.pixels().size();
}

std::shared_ptr<gfx::Image> ImageMemoryCache::image(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto found = m_index.find(key);
    if (found == m_index.end())
        return nullptr;
    // Marks the entry as most recently used. Splicing keeps list iterators valid, so the index
    // needs no update.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->image;
}

void ImageMemoryCache::store(const std::string& key, std::shared_ptr<gfx::Image> image) {
    if (!image)
        return;
    std::size_t entryCost = cost(*image);
    std::lock_guard lock(m_mutex);
    if (auto found = m_index.find(key); found != m_index.end()) {
        m_totalCost -= found->second->cost;
        m_entries.erase(found->second);
        m_index.erase(found);
    }
    // An image costlier than the whole limit is not kept, but an older entry under its key is
    // already gone.
    if (entryCost > m_costLimit)
        return;
    m_entries.push_front(Entry{key, std::move(image), entryCost});
    m_index[key] = m_entries.begin();
    m_totalCost += entryCost;
    evict();
}

void ImageMemoryCache::remove(const std::string& key) {
    std::lock_guard lock(m_mutex);
    if (auto found = m_index.find(key); found != m_index.end()) {
        m_totalCost -= found->second->cost;
        m_entries.erase(found->second);
        m_index.erase(found);
    }
}

void ImageMemoryCache::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_index.clear();
    m_totalCost = 0;
}

std::size_t ImageMemoryCache::totalCost() const {
    std::lock_guard lock(m_mutex);
    return m_totalCost;
}

std::size_t ImageMemoryCache::count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// Callers hold the mutex. With a limit of 100 and entries costing 40 (older) and 50, storing 30
// makes 120, so the 40 goes and 80 remains.
void ImageMemoryCache::evict() {
    while (m_totalCost > m_costLimit && !m_entries.empty()) {
        const Entry& oldest = m_entries.back();
        m_totalCost -= oldest.cost;
        m_index.erase(oldest.key);
        m_entries.pop_back();
    }
}

} // namespace net
