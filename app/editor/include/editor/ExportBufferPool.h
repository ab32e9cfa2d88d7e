#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace editor {

// The saved picture's pixel buffer, made ready before the save: a zero-filled buffer of the export's size
// whose pages were written once off the main thread, so that drawing the picture pays no page faults and no
// clearing, and the first export of a process costs what later ones do. The picture takes the buffer over;
// the next one is made ready after it. Held by the editor: a buffer still waiting is freed with it, also
// when its making ends later. Any thread.
class ExportBufferPool : public std::enable_shared_from_this<ExportBufferPool> {
public:
    // Runs a job off the caller's thread.
    using Executor = std::function<void(std::function<void()>)>;

    // The bytes of a premultiplied four-channel picture of ⌊width⌋ × ⌊height⌋ pixels; 0 for a size without
    // pixels or too large to draw.
    static std::size_t bytesFor(double width, double height);

    // Makes a zero-filled buffer of `bytes` ready through `run`, unless one of that size is ready or being
    // made. A request for another size replaces the one under way and the buffer that is ready.
    void prepare(std::size_t bytes, const Executor& run);
    // A zero-filled buffer of `bytes`: the ready one when it has that size, else a new one (the ready one
    // of another size is freed).
    std::vector<std::uint8_t> take(std::size_t bytes);

    // The size of the buffer that is ready (0: none).
    std::size_t readyBytes() const;
    // How many take() calls handed over the ready buffer.
    std::uint64_t reused() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_ready;
    // The size being made (0: none).
    std::size_t m_preparing{0};
    std::uint64_t m_reused{0};
};

} // namespace editor
