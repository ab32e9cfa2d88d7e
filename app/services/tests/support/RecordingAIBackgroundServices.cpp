/*
 * Stands in for the background client: generate() and start() record their arguments and take
 * their outcomes from one shared script in call order, while revokes use a separate queue of
 * answers. Both jobs keep m_mutex while the script takes its own lock, so code holding the
 * script's lock must not reach for m_mutex.
 */
#include "RecordingAIBackgroundServices.h"

#include <core/DispatchQueue.h>

#include <utility>

namespace aiservices::testsupport {

RecordingAIBackgroundServices::RecordingAIBackgroundServices() : AIBackgroundServices(Configuration{}) {}

void RecordingAIBackgroundServices::generate(std::string prompt, std::shared_ptr<gfx::Image> image,
                                             std::optional<std::string> ratio,
                                             std::optional<std::string> imageName, std::int64_t count,
                                             Completion complete) {
    // Has to see the arguments before they are moved into the recorded call.
    storeGeneration(prompt, image, ratio, imageName, count);
    // A call shows only with its answer waiting (or on its way): a test that sees it may complete it.
    std::lock_guard lock(m_mutex);
    m_generateCalls.push_back(
        {std::move(prompt), std::move(image), std::move(ratio), std::move(imageName), count});
    m_script.answer(std::move(complete));
}

// Checks no stored inputs: a start() without an earlier generate() is recorded and answered like
// any other.
void RecordingAIBackgroundServices::start(bool isTryAgain, Completion complete) {
    std::lock_guard lock(m_mutex);
    m_startCalls.push_back(isTryAgain);
    m_script.answer(std::move(complete));
}

void RecordingAIBackgroundServices::revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) {
    std::optional<bool> answer;
    {
        std::lock_guard lock(m_mutex);
        m_revokeCalls.push_back(std::move(taskID));
        if (!m_revokes.empty()) {
            answer = m_revokes.front();
            m_revokes.erase(m_revokes.begin());
        }
    }
    // An empty completion still uses up the scripted answer, as it was taken from the queue above.
    if (answer && complete)
        core::DispatchQueue::main().async(
            [complete = std::move(complete), revoked = *answer] { complete(revoked); });
}

void RecordingAIBackgroundServices::scriptResult(GenerationOutcome outcome) {
    m_script.script(std::move(outcome));
}

void RecordingAIBackgroundServices::scriptRevoke(bool revoked) {
    std::lock_guard lock(m_mutex);
    m_revokes.push_back(revoked);
}

// Takes the oldest waiting job, whether generate() or start() made it; the recorded calls stay as
// they are.
bool RecordingAIBackgroundServices::completePending(GenerationOutcome outcome) {
    return m_script.completePending(std::move(outcome));
}

std::vector<RecordingAIBackgroundServices::GenerateCall>
RecordingAIBackgroundServices::generateCalls() const {
    std::lock_guard lock(m_mutex);
    return m_generateCalls;
}

std::vector<bool> RecordingAIBackgroundServices::startCalls() const {
    std::lock_guard lock(m_mutex);
    return m_startCalls;
}

std::vector<std::optional<std::string>> RecordingAIBackgroundServices::revokeCalls() const {
    std::lock_guard lock(m_mutex);
    return m_revokeCalls;
}

} // namespace aiservices::testsupport
