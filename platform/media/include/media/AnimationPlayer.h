#pragma once

#include <media/AnimationLimits.h>
#include <media/Forward.h>

#include <core/Forward.h>
#include <gfx/Forward.h>
#include <gfx/Size.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace media {

// A parsed vector animation: its timing and canvas, and its frames rendered on demand. Animation files
// may come from downloads, so every file is checked before the renderer sees it (size, nesting, layer
// and frame counts, canvas size, see Limits), and images are resolved here, never by the renderer:
// through the image provider (a FolderImageProvider for the usual "images" folder) or from data
// embedded in the file. A file that fails a check loads nothing and logs why.
//
// Shared and immutable once loaded; render() may be called from any thread (one render at a time per
// animation).
class AnimationPlayer {
public:
    using Limits = AnimationLimits;

    ~AnimationPlayer();
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    // "<subdirectory>/<name>.json" of `bundle`, through the shared cache. Null when missing or invalid.
    static std::shared_ptr<AnimationPlayer> named(std::string_view name, std::string_view subdirectory,
                                                  const core::Bundle& bundle,
                                                  std::shared_ptr<const AnimationImageProvider> images = {});
    // A file, through the shared cache (keyed by its path and the provider's cache key).
    static std::shared_ptr<AnimationPlayer>
    fromFile(const std::filesystem::path& path, std::shared_ptr<const AnimationImageProvider> images = {});
    // Animation text held in memory; not cached.
    static std::shared_ptr<AnimationPlayer>
    fromData(std::string_view json, std::shared_ptr<const AnimationImageProvider> images = {},
             const Limits& limits = {});

    // The same animation with its images taken from another provider (null: only embedded images).
    std::shared_ptr<AnimationPlayer>
    withImageProvider(std::shared_ptr<const AnimationImageProvider> images) const;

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
    // centred), as premultiplied BGRA at `scale`. Null for an empty size. Recently drawn frames are kept
    // and handed out again, so views showing the same frame share its pixels.
    std::shared_ptr<gfx::Image> render(int index, int pixelWidth, int pixelHeight, double scale = 1) const;

private:
    struct Renderer;
    AnimationPlayer();
    static std::shared_ptr<AnimationPlayer> load(std::string json,
                                                 std::shared_ptr<const AnimationImageProvider> images,
                                                 const Limits& limits, std::string_view origin);

    std::unique_ptr<Renderer> m_renderer;
    std::string m_checkedJson;
    Limits m_limits;
    std::string m_origin;
    double m_frameRate{0};
    double m_startFrame{0};
    double m_endFrame{0};
    gfx::Size m_size;
};

} // namespace media
