#pragma once

#include <media/AnimationLimits.h>
#include <media/Forward.h>

#include <core/Forward.h>
#include <gfx/Forward.h>
#include <gfx/Size.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace media {

// A parsed vector animation: its timing and canvas, and its frames drawn on demand. Every file is checked
// before a renderer sees it (size, nesting, layer and frame counts, canvas size, see Limits), and images are
// resolved here, never by the renderer: through the image provider (a FolderImageProvider for the usual
// "images" folder) or from data embedded in the file. A file that fails a check loads nothing and logs why.
//
// The app's own animations (`named`) are drawn in the app's process. Any other file (`fromFile`, `fromData`:
// downloaded covers) is drawn in a sandboxed worker kept for it (AnimationSession.h): the worker loads it,
// says how many frames it has, and draws each frame into memory both sides keep mapped, so a frame comes
// back without a copy. Whatever happens there is a refusal with its reason in the log, never a failure of
// the app: the animation is then refused for good (`refusal`), draws nothing more, and a file refused once
// is not tried again in this process.
//
// Shared and immutable once loaded; any thread. render() draws the frame before it returns (from the
// main thread only for the app's own animations); drawnFrame() never waits: views show what is drawn and
// leave the drawing of the next frames to another thread.
class AnimationPlayer {
public:
    using Limits = AnimationLimits;

    ~AnimationPlayer();
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    // "<subdirectory>/<name>.json" of `bundle`, drawn in process, through the shared cache. Null when
    // missing or invalid.
    static std::shared_ptr<AnimationPlayer> named(std::string_view name, std::string_view subdirectory,
                                                  const core::Bundle& bundle,
                                                  std::shared_ptr<const AnimationImageProvider> images = {});
    // A file from outside the app, drawn in the worker, through the shared cache (keyed by its path and
    // the provider's cache key). Null when missing, invalid or refused; a file refused once (unchanged
    // since) is refused again at once.
    static std::shared_ptr<AnimationPlayer>
    fromFile(const std::filesystem::path& path, std::shared_ptr<const AnimationImageProvider> images = {});
    // Animation text from outside the app held in memory, drawn in the worker; not cached.
    static std::shared_ptr<AnimationPlayer>
    fromData(std::string_view json, std::shared_ptr<const AnimationImageProvider> images = {},
             const Limits& limits = {});

    // The same animation, drawn where this one is, with its images taken from another provider (null:
    // only embedded images).
    std::shared_ptr<AnimationPlayer>
    withImageProvider(std::shared_ptr<const AnimationImageProvider> images) const;

    // Whether the frames are drawn in the sandboxed worker.
    bool drawsInWorker() const { return m_outside != nullptr; }
    // Why the worker's drawing was refused; empty while it draws (and always for the app's own).
    std::string refusal() const;

    double frameRate() const { return m_frameRate; }
    // In and out points, in frames; the animation shows frames startFrame ..< endFrame.
    double startFrame() const { return m_startFrame; }
    double endFrame() const { return m_endFrame; }
    int frameCount() const;
    // (endFrame - startFrame) / frameRate, in seconds.
    double duration() const;
    // The canvas size, in the file's units.
    gfx::Size size() const { return m_size; }

    // The frame shown at `progress` (0 start, 1 end) counted from startFrame, clamped to the last frame.
    int frameIndexAt(double progress) const;
    // Frame `index` (0 ..< frameCount()) drawn to fill `pixelWidth` × `pixelHeight` (aspect kept,
    // centred), as premultiplied BGRA at `scale`. Null for an empty size, or once the worker's drawing is
    // refused. Recently drawn frames are kept and handed out again, so views showing the same frame share
    // its pixels.
    std::shared_ptr<gfx::Image> render(int index, int pixelWidth, int pixelHeight, double scale = 1) const;
    // As render(), without waiting: the frame when it is drawn already, else null while it is drawn on
    // another thread (the frame observers hear when it is there). Either way the frame after it is drawn
    // ahead. In process this is render().
    std::shared_ptr<gfx::Image> drawnFrame(int index, int pixelWidth, int pixelHeight,
                                           double scale = 1) const;

    // Called on the main queue when a frame that drawnFrame() did not have yet is drawn, and when the
    // worker's drawing is refused. Main thread only.
    using FrameObserver = std::function<void()>;
    std::uint64_t addFrameObserver(FrameObserver observer) const;
    void removeFrameObserver(std::uint64_t token) const;

private:
    struct Renderer;
    struct Outside;
    AnimationPlayer();
    static std::shared_ptr<AnimationPlayer> load(std::string json,
                                                 std::shared_ptr<const AnimationImageProvider> images,
                                                 const Limits& limits, std::string_view origin,
                                                 bool inWorker);

    std::unique_ptr<Renderer> m_renderer;
    std::shared_ptr<Outside> m_outside;
    std::string m_checkedJson;
    Limits m_limits;
    std::string m_origin;
    double m_frameRate{0};
    double m_startFrame{0};
    double m_endFrame{0};
    int m_frameCount{0};
    gfx::Size m_size;
};

} // namespace media
