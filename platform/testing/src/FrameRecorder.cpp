/*
 * Records the time of each display of a window and the rectangles its renderFrame() returns,
 * divided by the scale. The constructor takes over onDisplay, so the handler must render the frame
 * itself; the destructor clears it if the window still lives.
 */
#include <testkit/FrameRecorder.h>

#include <core/RunLoop.h>

#include <ui/Window.h>

namespace testkit {

gfx::Rect FrameRecorder::Frame::bounds() const {
    gfx::Rect all = gfx::Rect::null();
    for (const auto& r : rects)
        all = all.unionWith(r);
    return all;
}

FrameRecorder::FrameRecorder(ui::Window& window)
    : m_window(window.sharedAs<ui::Window>()), m_frames(std::make_shared<std::vector<Frame>>()) {
    // Captures the shared list, not the recorder, so the handler holds no pointer to it.
    window.onDisplay = [frames = m_frames](ui::Window& shown) {
        Frame frame{core::RunLoop::main().now(), {}};
        const double scale = shown.scale();
        for (const auto& r : shown.renderFrame())
            frame.rects.push_back(
                {r.minX() / scale, r.minY() / scale, r.width() / scale, r.height() / scale});
        frames->push_back(std::move(frame));
    };
}

FrameRecorder::~FrameRecorder() {
    if (auto window = m_window.lock())
        window->onDisplay = nullptr;
}

} // namespace testkit
