#pragma once

// What a session's load and frames are priced against (AnimationSession.h): an animation of our own that
// costs what the costliest of the app's ordinary covers costs, at every size (a loading animation of 512 ×
// 512, 2 s at 60 fps: a trimmed, round-capped arc that turns, twelve dots that pulse in turn, a gradient
// disc behind them; media_animation_worker_bench sets it beside every animation the app ships), and what
// it cost in a worker of this process: its load, and a frame at each size asked. Measured in the workers
// themselves, so a slow or loaded machine, or a sanitizer's build, slows the yardstick as it slows the
// cover. Any thread.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace media {

class AnimationYardstick {
public:
    // The document, as the check would write it (no image to resolve).
    static const std::string& document();
    // A frame of it to draw: one of the arc's longest.
    static constexpr int kFrame = 60;
    // The side below which a frame is priced at this side's pixel count: a small frame's cost is mostly
    // what a request costs whatever its size.
    static constexpr int kMinSide = 256;

    static AnimationYardstick& shared();

    // The figures in CPU seconds of the worker, all its threads; nothing until one is measured.
    std::optional<double> loadSeconds() const;
    void setLoadSeconds(double seconds);
    // At `width` × `height` pixels, as priced (pricedSize).
    std::optional<double> frameSeconds(std::pair<int, int> size) const;
    void setFrameSeconds(std::pair<int, int> size, double seconds);
    // The size at which a frame of `width` × `height` is priced: itself, or kMinSide square when smaller.
    static std::pair<int, int> pricedSize(int width, int height);

private:
    mutable std::mutex m_mutex;
    std::optional<double> m_load;
    std::map<std::pair<int, int>, double> m_frames;
};

} // namespace media
