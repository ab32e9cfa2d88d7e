/*
 * Stands in for the avatar client by recording jobs and revokes under m_mutex and answering them
 * from scripts. request() and the regenerate entries draw on one shared queue of outcomes, so a
 * test scripts them in call order, whichever entry is used; revokes have a queue of their own.
 * Where both locks are held, m_mutex is taken before the script's own, and that order must stay.
 */
#include "RecordingAIAvatarServices.h"

#include <core/DispatchQueue.h>

#include <utility>

namespace aiservices::testsupport {

RecordingAIAvatarServices::RecordingAIAvatarServices() : AIAvatarServices(Configuration{}) {}

void RecordingAIAvatarServices::request(Photo withImage, std::string prompt, std::int64_t ratioIndex,
                                        std::string avatarID, bool isHairStyle, bool isFirst,
                                        std::int64_t count, Completion complete) {
    // Comes before the moves below, which empty prompt and avatarID; regenerate() later checks for
    // these inputs.
    storeRequest(withImage, prompt, ratioIndex, avatarID, isHairStyle, isFirst, count);
    // A call shows only with its answer waiting (or on its way): a test that sees it may complete it.
    std::lock_guard lock(m_mutex);
    m_requestCalls.push_back(
        {withImage, std::move(prompt), ratioIndex, std::move(avatarID), isHairStyle, isFirst, count});
    m_script.answer(std::move(complete));
}

void RecordingAIAvatarServices::regenerateForResult(std::optional<std::int64_t> count, Completion complete) {
    regenerate(Entry::result, count, std::move(complete));
}
void RecordingAIAvatarServices::regenerateForPromptEdit(std::optional<std::int64_t> count,
                                                        Completion complete) {
    regenerate(Entry::promptEdit, count, std::move(complete));
}
void RecordingAIAvatarServices::regenerateForProgress(std::optional<std::int64_t> count,
                                                      Completion complete) {
    regenerate(Entry::progress, count, std::move(complete));
}

void RecordingAIAvatarServices::regenerate(Entry entry, std::optional<std::int64_t> count,
                                           Completion complete) {
    // Checked before the script is touched, so a call without inputs uses up no outcome: with A
    // scripted, such a regenerate gets inputEmpty and the next request() gets A.
    if (!image() || !prompt() || !ratioIndex() || !avatarID()) {
        {
            std::lock_guard lock(m_mutex);
            m_regenerateCalls.push_back({entry, count});
        }
        // Runs on the caller's thread before regenerate() returns. The block above has freed
        // m_mutex by then, so the completion may call regenerateCalls() or start another job
        // without deadlock.
        if (complete)
            complete(core::Unexpected(
                         std::optional(KOServicesError::inputEmpty(KOServicesError::InputEmpty::source))),
                     imageName());
        return;
    }
    // A call shows only with its answer waiting (or on its way): a test that sees it may complete it.
    std::lock_guard lock(m_mutex);
    m_regenerateCalls.push_back({entry, count});
    m_script.answer(std::move(complete));
}

void RecordingAIAvatarServices::revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) {
    std::optional<bool> answer;
    {
        std::lock_guard lock(m_mutex);
        m_revokeCalls.push_back(std::move(taskID));
        if (!m_revokes.empty()) {
            // The assignment turns the vector<bool> proxy into a plain bool before erase() shifts
            // the elements.
            answer = m_revokes.front();
            m_revokes.erase(m_revokes.begin());
        }
    }
    // Without a scripted answer the completion is dropped, not held: after one scriptRevoke(true),
    // the first revoke completes with true and a second is only recorded.
    if (answer && complete)
        core::DispatchQueue::main().async(
            [complete = std::move(complete), revoked = *answer] { complete(revoked); });
}

void RecordingAIAvatarServices::scriptResult(GenerationOutcome outcome) {
    m_script.script(std::move(outcome));
}

void RecordingAIAvatarServices::scriptRevoke(bool revoked) {
    std::lock_guard lock(m_mutex);
    m_revokes.push_back(revoked);
}

bool RecordingAIAvatarServices::completePending(GenerationOutcome outcome) {
    return m_script.completePending(std::move(outcome));
}

std::vector<RecordingAIAvatarServices::RequestCall> RecordingAIAvatarServices::requestCalls() const {
    std::lock_guard lock(m_mutex);
    return m_requestCalls;
}

std::vector<RecordingAIAvatarServices::RegenerateCall> RecordingAIAvatarServices::regenerateCalls() const {
    std::lock_guard lock(m_mutex);
    return m_regenerateCalls;
}

std::vector<std::optional<std::string>> RecordingAIAvatarServices::revokeCalls() const {
    std::lock_guard lock(m_mutex);
    return m_revokeCalls;
}

} // namespace aiservices::testsupport
