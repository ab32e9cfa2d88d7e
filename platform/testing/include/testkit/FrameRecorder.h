#pragma once

#include <gfx/Rect.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace ui {
class Window;
}

namespace testkit {

// Presents a window's frames as a host does, and keeps what each one did: while it lives, the window's
// display phase renders through it (the frames the window asks for, at the times it asks), and each
// frame's clock time and the rectangles it composited again are recorded. Main thread only.
class FrameRecorder {
public:
    struct Frame {
        double time{0};
        // Composited again, in window points (empty: the frame changed nothing).
        std::vector<gfx::Rect> rects;
        // The rectangle around them (null when none).
        gfx::Rect bounds() const;
    };

    explicit FrameRecorder(ui::Window& window);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    const std::vector<Frame>& frames() const { return *m_frames; }
    std::size_t count() const { return m_frames->size(); }
    // Forgets the frames so far.
    void clear() { m_frames->clear(); }

private:
    std::weak_ptr<ui::Window> m_window;
    std::shared_ptr<std::vector<Frame>> m_frames;
};

} // namespace testkit
