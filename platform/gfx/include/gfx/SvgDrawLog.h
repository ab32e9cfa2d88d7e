#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace gfx {

// A seam for tests: every check of an SVG document, every hand-over of text to the SVG library and every
// drawing is reported, on the thread that does it, to the observer installed here (none by default). Any
// thread.
class SvgDrawLog {
public:
    enum class Step { Check, Load, Draw };
    struct Event {
        Step step;
        // The document asked for, for the duration of the report.
        std::span<const std::uint8_t> document;
        // The pixels drawn (none for a check or a load).
        std::uint64_t width{0};
        std::uint64_t height{0};
        // What the SVG library is given to read (a load only): the document itself when it is one of the
        // app's own, else what the shape model wrote of it.
        std::span<const std::uint8_t> libraryInput{};
    };
    using Observer = std::function<void(const Event&)>;

    SvgDrawLog() = delete;

    // Replaces the observer; an empty one stops the reports. Work already reporting may still reach the
    // previous observer once.
    static void setObserver(Observer observer);
    static void report(const Event& event);
};

} // namespace gfx
