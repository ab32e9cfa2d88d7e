#pragma once

#include "GenerationScript.h"

#include <aiservices/AIBackgroundServices.h>

#include <mutex>
#include <vector>

namespace aiservices::testsupport {

// An AI background client for the tests of its pages: records every call and completes as the test
// scripts, on the main queue, sending nothing. `generate` stores its inputs as the real client does, so
// the pages read the prompt and storage path back. A job without a scripted outcome waits until
// completePending(); a revoke completes (on the main queue) only when an answer was scripted.
class RecordingAIBackgroundServices : public AIBackgroundServices {
public:
    struct GenerateCall {
        std::string prompt;
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> ratio;
        std::optional<std::string> imageName;
        std::int64_t count{0};
    };

    RecordingAIBackgroundServices();

    void generate(std::string prompt, std::shared_ptr<gfx::Image> image, std::optional<std::string> ratio,
                  std::optional<std::string> imageName, std::int64_t count, Completion complete) override;
    // A try again as the pages start it (in a task of their own): recorded and answered like generate.
    void start(bool isTryAgain, Completion complete) override;
    void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) override;

    // The next job's outcome (they queue up).
    void scriptResult(GenerationOutcome outcome);
    // The next revoke's answer (they queue up).
    void scriptRevoke(bool revoked);
    // Completes the oldest job still waiting with `outcome`; false when none waits.
    bool completePending(GenerationOutcome outcome);

    std::vector<GenerateCall> generateCalls() const;
    // The isTryAgain of each start().
    std::vector<bool> startCalls() const;
    std::vector<std::optional<std::string>> revokeCalls() const;

private:
    GenerationScript m_script;
    mutable std::mutex m_mutex;
    std::vector<GenerateCall> m_generateCalls;
    std::vector<bool> m_startCalls;
    std::vector<std::optional<std::string>> m_revokeCalls;
    std::vector<bool> m_revokes;
};

} // namespace aiservices::testsupport
