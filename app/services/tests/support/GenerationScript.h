#pragma once

#include <foundation/KOServicesError.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

namespace aiservices::testsupport {

// What a generating client's completion receives: the result addresses, the source's storage path, the
// first image and the error.
struct GenerationOutcome {
    std::optional<std::vector<std::string>> urlStrings;
    std::optional<std::string> imageName;
    std::shared_ptr<gfx::Image> image;
    std::optional<foundation::KOServicesError> error;
};

// The scripted answers of a recording fake of a generating client: each completion gets the next scripted
// outcome on the main queue, or waits for completePending() when none is scripted. Any thread.
class GenerationScript {
public:
    using Completion = std::function<void(
        std::optional<std::vector<std::string>> urlStrings, std::optional<std::string> imageName,
        std::shared_ptr<gfx::Image> image, std::optional<foundation::KOServicesError> error)>;

    // The next completion's outcome (they queue up).
    void script(GenerationOutcome outcome);
    // Answers `complete` with the next scripted outcome, or holds it.
    void answer(Completion complete);
    // Completes the oldest held completion with `outcome`; false when none is held.
    bool completePending(GenerationOutcome outcome);
    std::size_t pendingCount() const;

    // Calls `complete` with `outcome` on the main queue.
    static void deliver(Completion complete, GenerationOutcome outcome);

private:
    mutable std::mutex m_mutex;
    std::deque<GenerationOutcome> m_outcomes;
    std::deque<Completion> m_pending;
};

} // namespace aiservices::testsupport
