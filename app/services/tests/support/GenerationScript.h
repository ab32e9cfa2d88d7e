#pragma once

#include <aiservices/KOServices.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace aiservices::testsupport {

// What a generating client's completion receives: the results or the failure, and the source's storage
// path.
struct GenerationOutcome {
    using Results = KOServices::DownloadedResults;

    // A job that delivered `urlStrings` (the shown image's first) and `image`.
    static GenerationOutcome success(std::vector<std::string> urlStrings,
                                     std::optional<std::string> imageName = std::nullopt,
                                     std::shared_ptr<gfx::Image> image = nullptr) {
        return {Results{std::move(urlStrings), std::move(image)}, std::move(imageName)};
    }
    // A job that failed with `error` (none: a failure of another kind).
    static GenerationOutcome failure(std::optional<foundation::KOServicesError> error,
                                     std::optional<std::string> imageName = std::nullopt) {
        return {core::Unexpected(error), std::move(imageName)};
    }

    foundation::KOServicesOutcome<Results> results{
        core::Unexpected(std::optional<foundation::KOServicesError>())};
    std::optional<std::string> imageName;
};

// The scripted answers of a recording fake of a generating client: each completion gets the next scripted
// outcome on the main queue, or waits for completePending() when none is scripted. Any thread.
class GenerationScript {
public:
    using Completion =
        std::function<void(foundation::KOServicesOutcome<KOServices::DownloadedResults> results,
                           std::optional<std::string> imageName)>;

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
