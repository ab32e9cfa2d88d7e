#pragma once

#include <aiservices/AIExpandService.h>

#include <deque>
#include <mutex>
#include <vector>

namespace aiservices::testsupport {

// An AI expand client for the tests of its screens: records every call and completes as the test
// scripts, on the main queue, sending nothing. `expand` stores its inputs as the real client does, so a
// try again reads them back. An expand without a scripted result waits until completePending(); a revoke
// completes (on the main queue) only when an answer was scripted.
class RecordingAIExpandService : public AIExpandService {
public:
    struct ExpandCall {
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> imageName;
        bool isTryAgain{false};
        gfx::Size canvasSize;
        gfx::Point imageOriginalPoint;
    };

    RecordingAIExpandService();

    void expand(std::shared_ptr<gfx::Image> image, std::optional<std::string> imageName, bool isTryAgain,
                gfx::Size canvasSize, gfx::Point imageOriginalPoint, Completion complete) override;
    void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) override;

    // The next expand's outcome (they queue up).
    void scriptResult(KOServicesOutcome<AIExpandResult> result);
    // The next revoke's answer (they queue up).
    void scriptRevoke(bool revoked);
    // Completes the oldest expand still waiting with `result`; false when none waits.
    bool completePending(KOServicesOutcome<AIExpandResult> result);

    std::vector<ExpandCall> expandCalls() const;
    std::vector<std::optional<std::string>> revokeCalls() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ExpandCall> m_expandCalls;
    std::vector<std::optional<std::string>> m_revokeCalls;
    std::deque<KOServicesOutcome<AIExpandResult>> m_results;
    std::deque<bool> m_revokes;
    std::deque<Completion> m_pending;
};

} // namespace aiservices::testsupport
