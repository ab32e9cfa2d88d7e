#pragma once

#include "GenerationScript.h"

#include <aiservices/AIAvatarServices.h>

#include <mutex>
#include <vector>

namespace aiservices::testsupport {

// An AI avatar client for the tests of the avatar screens: records every call and completes as the test
// scripts, on the main queue, sending nothing. `request` stores its inputs as the real client does; a
// regenerate entry without stored inputs completes at once with inputEmpty(source), as the real one. A
// job without a scripted outcome waits until completePending(); a revoke completes (on the main queue)
// only when an answer was scripted.
class RecordingAIAvatarServices : public AIAvatarServices {
public:
    struct RequestCall {
        Photo photo;
        std::string prompt;
        std::int64_t ratioIndex{0};
        std::string avatarID;
        bool isHairStyle{false};
        bool isFirst{false};
        std::int64_t count{0};
    };
    enum class Entry { result, promptEdit, progress };
    struct RegenerateCall {
        Entry entry{Entry::result};
        std::optional<std::int64_t> count;
    };

    RecordingAIAvatarServices();

    void request(Photo withImage, std::string prompt, std::int64_t ratioIndex, std::string avatarID,
                 bool isHairStyle, bool isFirst, std::int64_t count, Completion complete) override;
    void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) override;
    void regenerateForResult(std::optional<std::int64_t> count, Completion complete) override;
    void regenerateForPromptEdit(std::optional<std::int64_t> count, Completion complete) override;
    void regenerateForProgress(std::optional<std::int64_t> count, Completion complete) override;

    // The next job's outcome (they queue up).
    void scriptResult(GenerationOutcome outcome);
    // The next revoke's answer (they queue up).
    void scriptRevoke(bool revoked);
    // Completes the oldest job still waiting with `outcome`; false when none waits.
    bool completePending(GenerationOutcome outcome);

    std::vector<RequestCall> requestCalls() const;
    std::vector<RegenerateCall> regenerateCalls() const;
    std::vector<std::optional<std::string>> revokeCalls() const;

private:
    void regenerate(Entry entry, std::optional<std::int64_t> count, Completion complete);

    GenerationScript m_script;
    mutable std::mutex m_mutex;
    std::vector<RequestCall> m_requestCalls;
    std::vector<RegenerateCall> m_regenerateCalls;
    std::vector<std::optional<std::string>> m_revokeCalls;
    std::vector<bool> m_revokes;
};

} // namespace aiservices::testsupport
