#pragma once

#include <cstdint>
#include <memory>

namespace net {

// One caller's interest in one image load of an ImageLoader. Main thread.
class ImageLoadHandle {
public:
    ImageLoadHandle() = default;

    // The load's completion will not be called. When no other caller waits for the same address, its
    // download is cancelled too. Nothing happens after the completion ran.
    void cancel();

    explicit operator bool() const { return m_id != 0; }

    struct Loader;
    ImageLoadHandle(std::weak_ptr<Loader> loader, std::uint64_t id) : m_loader(std::move(loader)), m_id(id) {}

private:
    std::weak_ptr<Loader> m_loader;
    std::uint64_t m_id{0};
};

} // namespace net
